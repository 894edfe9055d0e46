#include "UIHost/UiHost.h"

#include "Host/DevTools/PipeProcess.h"
#include "UIHost/EngineRelay.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include <io.h>
#endif

namespace
{
    bool StartsWith(std::string_view text, std::string_view prefix)
    {
        return text.substr(0, prefix.size()) == prefix;
    }

    // What the engine always needs here: no window of its own, DevTools on
    // the pipe, no first-run questions, and its log on the standard error
    // this program sends to the engine's log file.
    const std::vector<std::string>& FixedSwitches()
    {
        static const std::vector<std::string> switches = {
            "--headless",
            "--remote-debugging-pipe",
            "--no-first-run",
            "--no-default-browser-check",
            "--enable-logging=stderr",
        };
        return switches;
    }
}

std::optional<uihost::EngineArguments> uihost::ReadArguments(const std::vector<std::string>& arguments)
{
    EngineArguments result;
    bool haveEngine = false;
    for (const std::string& argument : arguments)
    {
        if (StartsWith(argument, kEngineSwitch))
        {
            result.engine = std::filesystem::u8path(argument.substr(kEngineSwitch.size()));
            haveEngine = true;
        }
        else if (StartsWith(argument, kLogFileSwitch))
        {
            result.logFile = std::filesystem::u8path(argument.substr(kLogFileSwitch.size()));
        }
        else if (StartsWith(argument, "--" + std::string(kPipeSwitch) + "="))
        {
            // Ours, read by ParentPipe.
        }
        else
        {
            result.engineSwitches.push_back(argument);
        }
    }
    if (!haveEngine)
    {
        return std::nullopt;
    }
    result.engineSwitches.insert(result.engineSwitches.end(), FixedSwitches().begin(), FixedSwitches().end());
    return result;
}

int uihost::Run(const std::vector<std::string>& arguments)
{
    const std::optional<EngineArguments> engineArguments = ReadArguments(arguments);
    if (!engineArguments)
    {
        return kNotAnEngineProcess;
    }
    if (!engineArguments->logFile.empty())
    {
        // Ours and the engine's lines go to the end of the engine's log.
#ifdef _WIN32
        // The wide path: the game folder may have any characters.
        std::FILE* log = _wfreopen(engineArguments->logFile.wstring().c_str(), L"a", stderr);
#else
        std::FILE* log = std::freopen(engineArguments->logFile.c_str(), "a", stderr);
#endif
        if (log != nullptr)
        {
            std::setvbuf(stderr, nullptr, _IONBF, 0);
#ifdef _WIN32
            // The engine is started with this standard error.
            SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
#endif
        }
    }

    std::string error;
    std::unique_ptr<host::devtools::ParentPipe> client = host::devtools::ParentPipe::Open(arguments, kPipeSwitch, error);
    if (!client)
    {
        std::fprintf(stderr, "[uihost] no pipe to the client: %s\n", error.c_str());
        return 1;
    }
    const std::u8string engineName = engineArguments->engine.u8string();
    std::fprintf(stderr, "[uihost] starting the engine %s\n", reinterpret_cast<const char*>(engineName.c_str()));
    std::unique_ptr<host::devtools::PipeProcess> engine = host::devtools::PipeProcess::Start(
        engineArguments->engine, engineArguments->engineSwitches, "remote-debugging-io-pipes", error);
    if (!engine)
    {
        std::fprintf(stderr, "[uihost] the engine did not start: %s\n", error.c_str());
        return 1;
    }
    OnEngineStarted(engine->Id());
    EngineRelay relay(std::move(client), std::move(engine));
    return relay.Run();
}
