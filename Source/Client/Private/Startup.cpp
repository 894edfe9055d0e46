#include "Client/Private/Startup.h"

#include "Client/Private/Client.h"
#include "Client/Private/CommandLine.h"
#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/Crashes/SystemException.h"
#include "Client/Private/LogFileLocation.h"
#include "Host/Public/Boundary.h"
#include "Host/Public/Console.h"
#include "Host/Public/ExceptionHandling.h"
#include "Host/Public/Modules.h"
#include "Host/Public/System.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

#include <atomic>
#include <exception>

namespace
{
    constexpr std::u16string_view kStartupCaption = u"VELMORA Client";
    constexpr std::uint32_t kDebuggerWaitMs = 15000;

    constexpr std::u16string_view kUnknownErrorText = u"Fatal initialization error. i don't know shit about what happened";

    void ShowStartupError(std::u16string_view text) noexcept
    {
        try
        {
            host::system::MessageBox(text, kStartupCaption,
                                     host::system::kMessageBoxOk | host::system::kMessageBoxIconError);
        }
        catch (...)
        {
        }
    }

    // "Fatal initialization error: " and the message; the message is left
    // out when nothing can be allocated for it.
    std::u16string FatalErrorText(const char* message) noexcept
    {
        try
        {
            return (String(U"Fatal initialization error: ") + String(message, Encoding::Utf8)).ToWide();
        }
        catch (...)
        {
        }
        try
        {
            return u"Fatal initialization error: ";
        }
        catch (...)
        {
            return {};
        }
    }

    void InitializeLogger()
    {
        const std::string path = ChooseLogFilePath();
        bool initialized = false;
        try
        {
            initialized = Singleton<Logger>::Initialize(path);
        }
        catch (...)
        {
        }
        if (!initialized)
        {
            Singleton<Logger>::Terminate();
            ShowStartupError(u"Failed to initialize logger");
            host::system::ExitProcess(1);
        }
    }

    void WaitForDebugger()
    {
        LOG_DEBUG("Waiting for the debugger...");
        const std::uint32_t deadline = host::system::TimeGetTime() + kDebuggerWaitMs;
        while (!host::system::IsDebuggerPresent())
        {
            host::system::SwitchToThread();
            if (static_cast<std::int32_t>(host::system::TimeGetTime() - deadline) >= 0)
            {
                LOG_CRITICAL("Debugger was not connected in 15 seconds. Dying...");
                host::system::TerminateProcess(1);
            }
        }
        LOG_DEBUG("Debugger attached");
    }

    void LoadSamp()
    {
        host::system::DeleteSampKeyContainer();
        LOG_TRACE("Loading samp.dll");
        if (host::modules::Load(u"samp.dll") == 0)
        {
            LOG_CRITICAL("Failed to load samp.dll");
            host::system::ExitProcess(1);
        }
    }
}

void RunStartup()
{
    // From here on an exception that escapes the system is a crash report,
    // not a silent std::terminate.
    CrashHandler::CatchEscapes();
    try
    {
        // Faults of this thread become SystemExceptions, so that the handlers
        // below (and those of the client's initialisation) see them too. The
        // translation ends with the start-up.
        RunTranslatingFaults([] {
            host::console::Setup();
            InitializeLogger();
            LOG_INFO("Starting VELMORA Client 3.0.2.6");
            Singleton<CommandLine>::Initialize();
            if (Singleton<CommandLine>::Get().IsDebuggerWait())
            {
                WaitForDebugger();
            }
            LoadSamp();
            Singleton<Client>::Initialize();
        });
    }
    catch (const std::exception& e)
    {
        ShowStartupError(FatalErrorText(e.what()));
        host::system::ExitProcess(1);
    }
    catch (...)
    {
        ShowStartupError(kUnknownErrorText);
        host::system::ExitProcess(1);
    }
}

namespace
{
    std::atomic<bool> processTerminating{false};
}

bool IsProcessTerminating() noexcept
{
    return processTerminating;
}

void RunShutdown(bool terminating)
{
    processTerminating = terminating;
    // The loader calls this: nothing may leave it as an exception.
    host::boundary::Enter([] {
        Singleton<Client>::Terminate();
        Singleton<Logger>::Terminate();
    });
    // Nothing of the system runs from here on: no handler of it may be asked.
    host::seh::RemoveHandlers();
    if (!terminating)
    {
        host::system::ExitProcess(1);
    }
}
