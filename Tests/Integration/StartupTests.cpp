/*
 * Runs the client inside the simulator and checks how it starts and stops: the exact order of
 * game-thread log lines, the failures that must end the process, command-line switch handling and
 * dynamic unloading. Each test describes a scenario as JSON, such as extra files, a command line,
 * a samp build or a list of steps. It then builds a SimRun and inspects the log texts and typed
 * records that run produced. Failure cases are table-driven: each FailureCase row states what must
 * be logged, whether a message box appears and how the process must end. The StartupFailure
 * fixture checks every row the same way.
 */
#include "Support/SimRun.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>

namespace
{
    using nlohmann::json;

    // A message step with msg 0x10, the Windows WM_CLOSE value the name refers to. Tests append it
    // so the window closes and the run reaches a normal shutdown with exit code 0.
    const json kWmClose = {{"message", {{"msg", 0x10}}}};

    TEST(Startup, StartsRunsFramesAndShutsDownInReverseOrder)
    {
        // In June the example's winter picture does not apply. The device
        // pointer the game keeps is read back to learn where the proxy lies.
        const SimRun run(json{{"local_time", "2026-06-15T12:00:00"},
                              {"steps",
                               {{{"frames", 4}},
                                {{"read_memory", {{"address", 0xC97C28}, {"length", 4}}}},
                                kWmClose}}});

        // Exit code 0 shows that the WM_CLOSE step led to a full, ordinary shutdown.
        EXPECT_EQ(run.ExitCode(), 0);
        // Where the game's device and the client's proxy lie follows from
        // what the simulated process allocated before them.
        ASSERT_EQ(run.Records("renderware").size(), 1u);
        ASSERT_EQ(run.Records("memory").size(), 1u);
        const std::string held = run.Records("memory")[0]["bytes"];
        // The four bytes come back as eight hex digits in memory order. Reversing the byte pairs
        // reads them little-endian, so "78563412" becomes "12345678" and parses to 0x12345678.
        const std::uint32_t proxy = static_cast<std::uint32_t>(std::stoul(held.substr(6, 2) + held.substr(4, 2) +
                                                                           held.substr(2, 2) + held.substr(0, 2),
                                                                       nullptr, 16));
        // The device the game created, as reported by the single renderware record; the expected
        // log line below formats it.
        const std::uint32_t device = run.Records("renderware")[0]["device"];
        EXPECT_NE(proxy, device) << "the game must hold the proxy, not its own device";
        // Builds the expected texture-loading line for a voice-chat icon, using the full path
        // under this run's game directory.
        const auto Icon = [&](const std::string& name) {
            return "Creating texture from file \"" +
                   (run.Result().gameDir / "VELMORA/assets/images/voicechat" / name).string() + "\"";
        };
        // The list is compared element by element, so any change in construction order, teardown
        // order or message wording fails the test. The addresses use {:#010x}, which gives a 0x
        // prefix and zero padding to ten characters, e.g. 0x0012abcd.
        const std::vector<std::string> expected = {
            "Starting VELMORA Client 3.0.2.6",
            "Initializing singleton of type class CommandLine",
            "Loading samp.dll",
            "Initializing singleton of type class Client",
            "Initializing singleton of type class CrashHandler",
            "Initializing singleton of type class EventsManager",
            "Initializing singleton of type class Settings",
            "Settings files does not exist",
            "Initializing singleton of type class PatchesManager",
            "Initializing singleton of type class StoresPatcher",
            "Initializing singleton of type class HandlingPatcher",
            "Initializing singleton of type class StreamingFilesAdjuster",
            "Initializing singleton of type class DarkelPatcher",
            "Initializing singleton of type class GameWindowPatcher",
            "Initializing singleton of type class ErrorsReporter",
            "Initializing singleton of type class SampTranslationPatch",
            "Initializing singleton of type class UserFilesDirectoryPatcher",
            "Initializing singleton of type class ReadAndInterpretTrackFilePatch",
            "Initializing singleton of type class SAMPManager",
            "SAMP loaded at 0x10000000",
            "SAMP version is 0.3.7",
            "Initializing singleton of type class NetClient",
            "Initializing singleton of type class ModelsManager",
            "Initializing singleton of type class MyHandlingDataManager",
            "Initializing singleton of type class MyCDarkel",
            "Initializing singleton of type class VehicleModelsManager",
            "Initializing singleton of type class ObjectModelsManager",
            "Initializing singleton of type class PedModelsManager",
            "Initializing singleton of type class RenderingManager",
            "Initializing singleton of type class SampfuncsCompat",
            "Loading custom object models",
            "Loaded 2 custom object models",
            "Loading custom ped models",
            "Loaded 1 custom ped models",
            "Loading custom vehicle models",
            "Loaded 1 custom vehicle models",
            "Initializing singleton of type class ChatCommands",
            "Initializing singleton of type class Hotkeys",
            "Initializing singleton of type class LibCEF",
            "Loading libcef.dll...",
            "Initializing singleton of type class UserInterface",
            "Initializing singleton of type class CEFUI",
            "Initializing singleton of type class HUD",
            "Initializing singleton of type class ChatWindow",
            "Chat recall file does not exist",
            "Initializing singleton of type class ServerInterface",
            "Initializing singleton of type class Nametags",
            "Initializing singleton of type class HotkeysUI",
            "Initializing singleton of type class LoadingScreen",
            "[LoadingScreen] Checking variant \"winter\"",
            "No applicable loading screen found, using fallback...",
            "Initializing singleton of type class VoiceChat",
            // With the game's WinMain.
            "Initializing the capturing device",
            "Starting the capturing device",
            "Initializing the playback device",
            "Starting the playback device",
            "Initializing singleton of type class GameWindow",
            "Initializing game window...",
            "Game window initialized",
            "Initializing singleton of type class CEF",
            "Initializing CEF...",
            "CEF initialized",
            "Creating RW Camera...",
            fmt::format("Game's D3D9 Device: {:#010x}", device),
            fmt::format("Device replaced to proxy: {:#010x}", proxy),
            "ImGui initialized",
            "Initializing singleton of type class FontsManager",
            "Loading font \"Default\" from file \"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\"",
            "Loading font \"Chat\" from file \"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf\"",
            "Loading loading screen from: " + (run.Result().gameDir / "VELMORA/assets/loading/default.png").string(),
            Icon("mic.png"),
            Icon("mic_active.png"),
            Icon("mic_muted.png"),
            Icon("speaker.png"),
            // The game reads its handling file; the custom vehicle goes after
            // the file's cars.
            R"(AllocHandlingId("LANDSTAL") -> 0)",
            R"(AllocHandlingId("INFERNUS") -> 1)",
            R"(AllocHandlingId("COPCARLA") -> 2)",
            R"(AllocHandlingId("PCJ600") -> 3)",
            R"(AllocHandlingId("DODO") -> 4)",
            R"(AllocHandlingId("SPEEDER") -> 5)",
            R"(AllocHandlingId("RCBANDIT") -> 6)",
            "Registering custom vehicles handling",
            R"(AllocHandlingId("PATROL") -> 7)",
            // Then its archives and level files.
            R"(CStreaming::AddImageToList("MODELS\\GTA3.IMG", true))",
            R"(CStreaming::AddImageToList("MODELS\\GTA_INT.IMG", true))",
            R"(CStreaming::AddImageToList("MODELS\\PLAYER.IMG", false))",
            "Registering vehicle models",
            "Registering object models",
            "Registering ped models",
            "Terminating singleton class Client",
            "Terminating singleton class VoiceChat",
            "Terminating singleton class LoadingScreen",
            "Terminating singleton class UserInterface",
            "Terminating singleton class HotkeysUI",
            "Terminating singleton class Nametags",
            "Terminating singleton class ServerInterface",
            "Terminating singleton class ChatWindow",
            "Terminating singleton class HUD",
            "Terminating singleton class CEFUI",
            "Terminating singleton class CEF",
            "Terminating singleton class LibCEF",
            "Terminating singleton class Hotkeys",
            "Terminating singleton class ChatCommands",
            "Terminating singleton class SampfuncsCompat",
            "Terminating singleton class RenderingManager",
            "Terminating singleton class FontsManager",
            "Terminating singleton class ModelsManager",
            "Terminating singleton class VehicleModelsManager",
            "Terminating singleton class PedModelsManager",
            "Terminating singleton class ObjectModelsManager",
            "Terminating singleton class MyCDarkel",
            "Terminating singleton class MyHandlingDataManager",
            "Terminating singleton class NetClient",
            "Terminating singleton class SAMPManager",
            "Terminating singleton class PatchesManager",
            "Terminating singleton class ReadAndInterpretTrackFilePatch",
            "Terminating singleton class UserFilesDirectoryPatcher",
            "Terminating singleton class SampTranslationPatch",
            "Terminating singleton class ErrorsReporter",
            "Terminating singleton class GameWindowPatcher",
            "Terminating singleton class DarkelPatcher",
            "Terminating singleton class StreamingFilesAdjuster",
            "Terminating singleton class HandlingPatcher",
            "Terminating singleton class StoresPatcher",
            "Terminating singleton class GameWindow",
            "Terminating singleton class Settings",
            "Terminating singleton class EventsManager",
            "Terminating singleton class CrashHandler",
        };
        // The engine's lines come from its own thread whenever it is up, and
        // so does the main page (and its display once it has loaded).
        const auto fromTheEngine = [](const std::string& line) {
            // rfind(prefix, 0) == 0 is a starts-with test. These lines are dropped because their
            // place among game-thread lines depends on thread timing.
            return line == "CEF is ready" || line.rfind("Browser engine ", 0) == 0 ||
                   line.rfind("Creating main UI browser from ", 0) == 0 ||
                   line.rfind("Failed to create browser \"UI/Main\"", 0) == 0 ||
                   line == "JavaScript has been loaded" || line == "Displaying UI";
        };
        // Keeps every other line in its original order, so the comparison below stays exact for
        // the game thread.
        std::vector<std::string> gameThreadLines;
        for (const std::string& line : run.LogTexts())
        {
            if (!fromTheEngine(line))
            {
                gameThreadLines.push_back(line);
            }
        }
        EXPECT_EQ(gameThreadLines, expected);
        ASSERT_EQ(run.Records("frames").size(), 1u);
        // The single frames record counts all four frames of the first step.
        EXPECT_EQ(run.Records("frames")[0]["total"], 4);
        // Exactly one key_container_deleted record must appear during the run.
        EXPECT_EQ(run.Records("key_container_deleted").size(), 1u);

        // The log file sits under the game folder, one plain line per message.
        const std::string log = run.ReadGameFile("VELMORA/client.log");
        // Without multiline mode, ^ matches only at the start of the string. The startup message
        // must therefore be the file's first line, prefixed by a bracketed time with six
        // fractional digits.
        EXPECT_TRUE(std::regex_search(log, std::regex(R"(^\[\d\d:\d\d:\d\d\.\d{6}\] Starting VELMORA Client 3\.0\.2\.6\n)")))
            << log;
        // The last teardown message must also reach the file, with a newline after it.
        EXPECT_NE(log.find("] Terminating singleton class EventsManager\n"), std::string::npos);
    }

    TEST(Startup, SecondSampBuildIsRecognised)
    {
        // Selects the other samp build and turns the net_game step on before one frame, so
        // readiness can be logged too.
        const SimRun run(json{{"samp_build", "0.3.7-R3-1"}, {"steps", {{{"net_game", true}}, {{"frames", 1}}}}});
        EXPECT_TRUE(run.HasLog("SAMP version is 0.3.7-R3-1"));
        EXPECT_TRUE(run.HasLog("SAMP is ready"));
        EXPECT_EQ(run.ExitCode(), 0);
    }

    // One row of the failure table. Its name becomes the test's suffix through the name generator
    // below, so each name must be unique and usable as a test name.
    struct FailureCase
    {
        const char* name;
        json scenario;
        int exitCode;
        std::vector<std::string> logs;      // lines that must be in the log
        const char* messageBoxTitle;        // nullptr: no message box
        // Matched only as a prefix of the box text, so trailing details such as a filesystem path
        // may vary.
        const char* messageBoxTextPrefix;
        const char* how;                    // "exit" or "terminate"
    };

    class StartupFailure : public testing::TestWithParam<FailureCase>
    {
    };

    // Runs the row's scenario and checks that the process ended as the row says and that the
    // game's WinMain never started.
    TEST_P(StartupFailure, ReportsAndEndsTheProcess)
    {
        const FailureCase& c = GetParam();
        const SimRun run(c.scenario);

        EXPECT_EQ(run.ExitCode(), c.exitCode);
        for (const std::string& line : c.logs)
        {
            EXPECT_TRUE(run.HasLog(line)) << "missing log line: " << line;
        }
        const std::vector<json> boxes = run.Records("msgbox");
        // A null title means the run must show no message box at all.
        if (c.messageBoxTitle == nullptr)
        {
            EXPECT_TRUE(boxes.empty());
        }
        else
        {
            // Exactly one box must appear; ASSERT stops before boxes[0] is read on an empty
            // vector.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0]["title"], c.messageBoxTitle);
            EXPECT_EQ(boxes[0]["text"].get<std::string>().rfind(c.messageBoxTextPrefix, 0), 0u) << boxes[0]["text"];
            // Every failure box in the table uses the same flags value.
            EXPECT_EQ(boxes[0]["flags"], 0x10);
        }
        const std::vector<json> exits = run.Records("exit");
        // One exit record per run. Its code must agree with ExitCode, and "how" separates an
        // ordinary exit from termination.
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0]["code"], c.exitCode);
        EXPECT_EQ(exits[0]["how"], c.how);
        // Nothing of the game ran.
        EXPECT_TRUE(run.Records("winmain").empty());
    }

    // Rows, in order: a folder sits where the log file goes; a file sits where the log folder
    // goes; the debugger wait times out; no samp build is present, so the library cannot load; a
    // file at appdata/Velmora breaks initialization; malformed connect info; no connect info at
    // all. For the last two, 4294967295 is the all-ones 32-bit value, logged for each position
    // that was not found.
    INSTANTIATE_TEST_SUITE_P(
        Rows, StartupFailure,
        testing::Values(
            FailureCase{"LoggerCannotOpenItsFile",
                        {{"files", {{{"path", "game/VELMORA/client.log"}, {"dir", true}}}}},
                        1, {}, "VELMORA Client", "Failed to initialize logger", "exit"},
            FailureCase{"LogFolderIsAFile",
                        {{"files", {{{"path", "game/VELMORA"}, {"content", "not a folder"}}}}},
                        1, {}, "VELMORA Client",
                        "Fatal initialization error: filesystem error: create_directory: ", "exit"},
            FailureCase{"DebuggerNeverAttaches",
                        {{"command_line", "gta_sa.exe Player@127.0.0.1@7777@ --vlm-dbgwait"}},
                        1, {"Waiting for the debugger...", "Debugger was not connected in 15 seconds. Dying..."},
                        nullptr, nullptr, "terminate"},
            FailureCase{"SampCannotBeLoaded",
                        {{"samp_build", nullptr}},
                        1, {"Loading samp.dll", "Failed to load samp.dll"}, nullptr, nullptr, "exit"},
            FailureCase{"ExceptionInClientInitialize",
                        {{"files", {{{"path", "appdata/Velmora"}, {"content", "in the way"}}}}},
                        1, {" ---==== Crash! ====--- ", "Manual crash. Reason: Exception during initialization"},
                        "Краш! | Velmora", "Ваша игра крашнулась!\nПричина: Exception during initialization", "exit"},
            FailureCase{"InvalidConnectInfo",
                        {{"command_line", "gta_sa.exe a@b@c"}},
                        1, {"Invalid connect info: \"a@b@c\"", " ipBegin=1 portBegin=3 pwBegin=4294967295"},
                        nullptr, nullptr, "exit"},
            FailureCase{"NoConnectInfoAtAll",
                        {{"command_line", "gta_sa.exe"}},
                        1, {"Invalid connect info: \"\"",
                            " ipBegin=4294967295 portBegin=4294967295 pwBegin=4294967295"},
                        nullptr, nullptr, "exit"}),
        [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

    TEST(Startup, ExceptionInClientInitializeNamesTheError)
    {
        // The same blocking file as the ExceptionInClientInitialize row. Here the check is that
        // the logged error names the failing filesystem call.
        const SimRun run(json{{"files", {{{"path", "appdata/Velmora"}, {"content", "in the way"}}}}});
        const std::vector<std::string> logs = run.LogTexts();
        // Finds the first log line that starts with the exception prefix; the rest of that line
        // carries the error text.
        const auto line = std::find_if(logs.begin(), logs.end(), [](const std::string& text) {
            return text.rfind("Got an exception during initialization: ", 0) == 0;
        });
        ASSERT_NE(line, logs.end());
        EXPECT_NE(line->find("create_directories"), std::string::npos) << *line;
    }

    TEST(Startup, DebuggerWaitEndsWhenADebuggerAttaches)
    {
        // The debugger attaches at once in one run and after 250 ms in the other. Both fall within
        // the wait, so neither run should reach the 15-second timeout.
        for (int attachAfterMs : {0, 250})
        {
            const SimRun run(json{{"command_line", "gta_sa.exe Player@127.0.0.1@7777@ --vlm-dbgwait"},
                                  {"debugger_attaches_after_ms", attachAfterMs},
                                  {"steps", {kWmClose}}});
            EXPECT_TRUE(run.HasLog("Debugger attached")) << attachAfterMs;
            EXPECT_FALSE(run.HasLog("Debugger was not connected in 15 seconds. Dying...")) << attachAfterMs;
            EXPECT_EQ(run.ExitCode(), 0);
        }
    }

    TEST(Startup, SwitchesMustMatchExactly)
    {
        // Three variants: the switch with a value, the switch in upper case, and the switch placed
        // before the connect info. None of them may start the debugger wait. Only the third ends
        // with exit code 1; the other two shut down normally after WM_CLOSE.
        for (const char* line : {"gta_sa.exe Player@h@1@ --vlm-dbgwait=1", "gta_sa.exe Player@h@1@ --VLM-DBGWAIT",
                                 "gta_sa.exe --vlm-dbgwait Player@h@1@"})
        {
            const SimRun run(json{{"command_line", line}, {"steps", {kWmClose}}});
            EXPECT_FALSE(run.HasLog("Waiting for the debugger...")) << line;
            EXPECT_EQ(run.ExitCode(), line == std::string("gta_sa.exe --vlm-dbgwait Player@h@1@") ? 1 : 0) << line;
        }
    }

    TEST(Shutdown, DynamicUnloadRunsShutdownAndExitsWithOne)
    {
        // An unload step between two frame steps, used to show that unloading runs the full
        // shutdown.
        const SimRun run(json{{"steps", {{{"frames", 1}}, {{"unload", true}}, {{"frames", 1}}}}});
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_TRUE(run.HasLog("Terminating singleton class EventsManager"));
        // The unload record must come before Client's teardown line, so the teardown happens
        // inside the unload.
        EXPECT_LT(run.IndexOfFirst("unload"), run.IndexOfLog("Terminating singleton class Client"));
        // The process ends inside the unload: the later frames never run.
        EXPECT_EQ(run.Records("frames").size(), 1u);
    }

    TEST(Shutdown, WithoutAWindowGameWindowIsSkipped)
    {
        // The scenario creates no game window, so GameWindow must be neither created nor torn
        // down. The rest of the shutdown must still reach EventsManager.
        const SimRun run(json{{"create_window", false}, {"steps", {{{"frames", 2}}}}});
        EXPECT_EQ(run.ExitCode(), 0);
        EXPECT_FALSE(run.HasLog("Initializing singleton of type class GameWindow"));
        EXPECT_FALSE(run.HasLog("Terminating singleton class GameWindow"));
        EXPECT_TRUE(run.HasLog("Terminating singleton class EventsManager"));
    }
}

namespace
{
    TEST(Startup, FaultsDuringInitializationBecomeSystemExceptions)
    {
        // samp.dll's header sends the reader of its entry point into unmapped memory.
        const SimRun run(nlohmann::json{{"samp_nt_headers_offset", 0x7FFF0000}});
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_TRUE(run.HasLog("Got an exception during initialization: System exception 0xc0000005 at 0x0"));
        EXPECT_TRUE(run.HasLog("Manual crash. Reason: Exception during initialization"));
    }

    TEST(Startup, UnknownSampBuildIsFatalAndHooksNothing)
    {
        // The NT headers point at zeros: the entry point reads as 0.
        const SimRun run(nlohmann::json{{"samp_nt_headers_offset", 0x100}});
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_TRUE(run.HasLog("Unknown SAMP version (Entry point is 0)"));
        EXPECT_TRUE(run.HasLog("Manual crash. Reason: Unknown SA:MP version"));
        EXPECT_FALSE(run.HasLog("Initializing singleton of type class NetClient"));
    }
}

namespace
{
    TEST(Startup, SampReadsTheRewrittenCommandLine)
    {
        // The line has a quoted executable path containing a space, a Cyrillic name and a password
        // containing '@'. The expected rewrite keeps everything after the third '@' as the
        // password ("se@cret") and leaves out the --vlm-debug switch.
        const SimRun run(nlohmann::json{{"command_line", "\"C:\\Games\\GTA SA\\gta_sa.exe\" Ник@192.0.2.10@7777@se@cret --vlm-debug"}});
        const std::vector<nlohmann::json> lines = run.Records("samp_command_line");
        ASSERT_EQ(lines.size(), 1u);
        // A single samp_command_line record holds the text that samp reads after the client
        // rewrote the command line.
        EXPECT_EQ(lines[0]["text"], "-c -n Ник -h 192.0.2.10 -p 7777 -z se@cret");
    }
}
