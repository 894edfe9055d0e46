#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace uihost
{
    // The switch that names the engine program; without it this program was
    // not started by the client.
    inline constexpr std::string_view kEngineSwitch = "--vlm-engine=";
    // The switch that names our pipe ends on Windows.
    inline constexpr std::string_view kPipeSwitch = "vlm-pipe";
    // The switch that names the engine's log file, where this program's own
    // lines and the engine's go.
    inline constexpr std::string_view kLogFileSwitch = "--vlm-log-file=";

    struct EngineArguments
    {
        std::filesystem::path engine;
        std::filesystem::path logFile;
        // The switches the engine is started with.
        std::vector<std::string> engineSwitches;
    };

    // What the client asked for, from this program's arguments (without the
    // program itself); nothing when the engine switch is missing.
    std::optional<EngineArguments> ReadArguments(const std::vector<std::string>& arguments);

    // The engine's result for a process that is none of its sub-processes.
    inline constexpr int kNotAnEngineProcess = -1;

    // Told the engine's process id once it runs (the program's main file
    // defines it: on Linux, ending this program ends the engine too).
    void OnEngineStarted(std::int64_t engine);

    // Brings the engine up on the client's pipe and relays until one of them
    // ends. Returns the process's exit code: kNotAnEngineProcess at once when
    // the arguments do not come from the client.
    int Run(const std::vector<std::string>& arguments);
}
