// The crash handler's place in the process: the WinMain hook and the
// process-wide unhandled-exception filter.
#include "Client/Private/Crashes/CrashHandler.h"

#include "Client/Private/CommandLine.h"
#include "Client/Private/Crashes/BreakHandlers.h"
#include "Client/Private/Crashes/CrashLog.h"
#include "Client/Private/Crashes/ModelInfoWatcher.h"
#include "Client/Private/Events/Events.h"
#include "Client/Private/Events/EventsManager.h"
#include "Host/Public/ExceptionHandling.h"
#include "Host/Public/Threads.h"
#include "Shared/Public/Logger.h"

// Hooks the game's WinMain through OnWinMain and installs a process-wide filter that reports any
// unhandled structured exception. The previous filter is kept for Terminate.
void CrashHandler::Initialize()
{
    winMainHook_.SetHandler([this](WinMainHook::Original original, GameAddress instance, GameAddress previous,
                                   GameAddress commandLine, int show) {
        return OnWinMain(original, instance, previous, commandLine, show);
    });
    winMainHook_.Install();
    previousFilter_ = host::seh::SetUnhandledFilter([](const host::seh::ExceptionPointers& pointers) {
        LogSafely([] { LOG_CRITICAL("Got global unhandled exception"); });
        ReportException(pointers);
    });
}

// Each undo step runs only if its part is in place and clears the stored state, so a second call
// does nothing.
void CrashHandler::Terminate()
{
    if (winMainHook_.IsInstalled())
    {
        winMainHook_.Remove();
    }
    if (previousFilter_)
    {
        host::seh::RestoreUnhandledFilter(*previousFilter_);
        previousFilter_.reset();
    }
}

int CrashHandler::OnWinMain(WinMainHook::Original original, GameAddress instance, GameAddress previous,
                            GameAddress commandLine, int show)
{
    // Runs on the thread that enters the game's WinMain, so this records and names the game
    // thread.
    gameThread_ = std::this_thread::get_id();
    if (!host::threads::NameCurrentThread(u"GTA:SA Game Thread"))
    {
        LOG_WARNING("SetThreadDescription is unavailable. Is window really old?");
    }
    // The watcher starts only when the command-line singleton exists and asks for it, and it
    // starts here on the game thread before the game's own WinMain runs.
    if (Singleton<CommandLine>::IsInitialized() && Singleton<CommandLine>::Get().IsModelInfoWatcher())
    {
        ModelInfoWatcher::Start();
    }
    events::game::winmain winmain;
    Singleton<EventsManager>::Get().Emit(winmain);

    int result = 0;
    // The game's WinMain runs under its own filter, so its exceptions are reported with this
    // message before the process-wide filter sees them.
    host::seh::RunFiltered([&] { result = original(instance, previous, commandLine, show); },
                           [](const host::seh::ExceptionPointers& pointers) {
                               LogSafely([] { LOG_CRITICAL("Got an exception from game's WinMain"); });
                               ReportException(pointers);
                           });
    // The filter ends the process, so only a normal return gets here.
    return result;
}
