#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Sim/Scenario/Scenario.h"
#include "Host/Sim/World/Process.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host::sim
{
    // How the simulated process reaches the system it hosts.
    struct ClientGlue
    {
        DllEntry dll;
        // Posts, from another thread, a task that logs `text` when it runs and
        // then posts one that logs `then` (when not empty).
        std::function<void(const std::string& text, const std::string& then)> postTask;
        // Posts, from another thread, a task that throws std::runtime_error
        // with `what` when it runs.
        std::function<void(const std::string& what)> postThrowingTask;
        // The player submits a line in the chat input (ANSI text).
        std::function<void(const std::string& ansiText)> submitChat;
        // A step aimed at the system itself: "manual_crash", "failed_assertion",
        // "unreachable", "imgui_assert".
        std::function<void(const std::string& kind, const nlohmann::json& value)> clientStep;
        // Starts recording the bus's events in the trace, once the client is up.
        std::function<void()> traceEvents;
    };

    struct RunOptions
    {
        // Holds the copy of the game folder, the user folders and the trace.
        std::filesystem::path runDir;
        std::optional<std::filesystem::path> traceFile;
        bool echoConsole = true;
    };

    struct RunResult
    {
        // The process's exit code; nothing when it died of a signal.
        std::optional<int> exitCode;
        std::optional<int> signal;
        std::filesystem::path traceFile;
        std::filesystem::path gameDir;
        std::vector<nlohmann::json> trace;
    };

    // The example game folder shipped with the sources.
    std::filesystem::path DefaultGameDir();

    // Plays one process life in a child process: attach, WinMain, the steps,
    // exit. The trace is read back when the child has ended.
    RunResult Run(const Scenario& scenario, const RunOptions& options, const ClientGlue& glue);

    std::vector<nlohmann::json> ReadTrace(const std::filesystem::path& file);
}
