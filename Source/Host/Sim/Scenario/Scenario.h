#pragma once

#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/SimAudioDevices.h"
#include "Host/Sim/World/VoicePeer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host::sim
{
    // A file or folder to put into the simulated process's world before it
    // starts. `path` begins with its root: "game/", "appdata/" (the local
    // application data folder) or "documents/".
    struct FileSetup
    {
        std::string path;
        std::optional<std::string> content; // nothing: a folder
    };

    // A step as the run plays it: checked, with its value bound to its run.
    struct ScenarioStep
    {
        std::string_view kind;
        StepRun run;
    };

    struct Scenario
    {
        std::optional<std::string> sampBuild = "0.3.7";
        // Where samp.dll's PE header says its NT headers are (0x80 when sound).
        std::uint32_t sampNtHeadersOffset = 0x80;
        std::string commandLine = "gta_sa.exe Player@127.0.0.1@7777@";
        std::optional<std::filesystem::path> gameDir;
        std::optional<std::uint32_t> debuggerAttachesAtMs;
        std::vector<FileSetup> files;
        // Whether the game gets as far as creating its main window.
        bool createWindow = true;
        // Record every event the client's bus delivers.
        bool traceEvents = false;
        bool hasSetThreadDescription = true;
        // "known_folders_fail": the user's known folders cannot be queried.
        bool knownFoldersFail = false;
        // The game folder gets the browser engine's folder with uihost in it.
        bool browserEngine = true;
        // "local_time": the local calendar time the process starts at.
        std::optional<std::tm> localTime;
        // "screen", "background", "renderware_fails", "trace_draw".
        Screen screen;
        // "keyboard_layout": the layout at start; nothing: the process's default.
        std::optional<std::uint32_t> keyboardLayout;
        // "game_state": the game's state at start; nothing: playing (9).
        std::optional<std::uint32_t> gameState;
        // "samp_config": what SA:MP's configuration file holds besides (or
        // instead of) its defaults.
        std::map<std::string, std::int32_t> sampConfig;
        // "voice_server": the reference voice server runs for the run.
        std::optional<VoicePeer::Setup> voiceServer;
        // "audio": what the sound card's microphone plays, whether its
        // speakers are recorded, and its devices' faults; nothing: a silent
        // microphone and no recording.
        std::optional<audio_devices::AudioSetup> audio;
        std::vector<ScenarioStep> steps;
    };

    // Reads and checks a scenario, every step included; throws
    // std::runtime_error naming what is wrong.
    Scenario ParseScenario(const nlohmann::json& document);
    Scenario LoadScenario(const std::filesystem::path& file);
}
