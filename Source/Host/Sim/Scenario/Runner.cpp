/*
 * Runs one scenario as a whole simulated game process inside a forked child. Run first rebuilds
 * the run folder from the source game folder, the optional browser engine and the scenario's file
 * entries, and empties the trace file; the child then configures the simulated process, registers
 * the game and SA:MP modules, attaches the client and calls the game's WinMain, which drives the
 * scenario's steps through the fake game. The parent waits for the child, turns its exit status or
 * signal into a RunResult and reads back the JSON-lines trace the child wrote.
 */
#include "Host/Sim/Scenario/Runner.h"

#include "Host/Sim/Browser/EngineTrace.h"

#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/FakeGame.h"
#include "Host/Sim/World/FakeKernel32.h"
#include "Host/Sim/World/FakeSamp.h"
#include "Host/Sim/World/Faults.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/SimModules.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/WideText.h"

#include <fmt/format.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>

namespace fs = std::filesystem;

namespace host::sim
{
    namespace
    {
        // The three folders a run owns under the run directory; the child points the simulated
        // process's game, local app data and documents locations at them.
        struct Folders
        {
            fs::path game;
            fs::path localAppData;
            fs::path documents;
        };

        // The engine folder as the client's installer leaves it: the engine's
        // sub-process program under the name the client gives it. The
        // engine program itself is the system's Chromium.
        void InstallBrowserEngine(const fs::path& game)
        {
            // The result is game/VELMORA/bin/CEF/uihost.exe; overwrite_existing lets it replace a
            // copy brought over from the source game folder.
            const fs::path folder = game / "VELMORA" / "bin" / "CEF";
            fs::create_directories(folder);
            fs::copy_file(VELMORA_UIHOST_PATH, folder / "uihost.exe", fs::copy_options::overwrite_existing);
        }

        // Returns the folders after rebuilding them: both user folders and the game folder are
        // wiped first, so nothing from an earlier run survives.
        Folders PrepareRunFolder(const Scenario& scenario, const RunOptions& options)
        {
            // With runDir "r" the folders are r/game, r/user/AppData/Local and r/user/Documents.
            Folders folders{options.runDir / "game", options.runDir / "user" / "AppData" / "Local",
                            options.runDir / "user" / "Documents"};
            fs::remove_all(folders.game);
            // Removing "user" clears both user folders at once.
            fs::remove_all(options.runDir / "user");
            fs::create_directories(folders.game);
            fs::create_directories(folders.localAppData);
            fs::create_directories(folders.documents);
            const fs::path source = scenario.gameDir.value_or(DefaultGameDir());
            // A missing source folder fails the run before any child is forked.
            if (!fs::is_directory(source))
            {
                throw std::runtime_error("the game folder " + source.string() + " does not exist");
            }
            for (const fs::directory_entry& entry : fs::directory_iterator(source))
            {
                // The example folder keeps its scenarios beside the game files.
                if (entry.path().filename() != "scenarios")
                {
                    // Each top-level entry is copied recursively into the freshly emptied game
                    // folder.
                    fs::copy(entry.path(), folders.game / entry.path().filename(), fs::copy_options::recursive);
                }
            }

            // The engine goes in after the copy, and the scenario's file entries after that, so
            // later layers win.
            if (scenario.browserEngine)
            {
                InstallBrowserEngine(folders.game);
            }

            for (const FileSetup& file : scenario.files)
            {
                const fs::path relative(file.path);
                // The root is the first path component; ParseScenario admits only game, appdata
                // and documents, so any root other than the first two lands in documents.
                const std::string root = relative.begin()->string();
                const fs::path base = root == "game" ? folders.game
                                      : root == "appdata" ? folders.localAppData
                                                          : folders.documents;
                // Strips the root: "appdata/a/b.ini" becomes localAppData/a/b.ini.
                const fs::path target = base / relative.lexically_relative(root);
                // A setup entry replaces whatever the game folder had there.
                fs::remove_all(target);
                // An entry without content is a directory entry; it leaves an empty folder in
                // place of what was there.
                if (!file.content)
                {
                    fs::create_directories(target);
                    continue;
                }
                fs::create_directories(target.parent_path());
                std::ofstream out(target, std::ios::binary);
                out << *file.content;
                // Catches both a file that could not be opened and a write that failed.
                if (!out)
                {
                    throw std::runtime_error("cannot write " + target.string());
                }
            }
            return folders;
        }

        // Body of the forked child; it never returns, and every path through it ends in _exit.
        [[noreturn]] void RunChild(const Scenario& scenario, const Folders& folders, const RunOptions& options,
                                   const fs::path& traceFile, const ClientGlue& glue)
        {
            try
            {
                // The trace is opened before anything else so any later failure can still be
                // recorded in it.
                trace::Open(traceFile);
                StartEngineTrace();
                ProcessConfig config;
                config.gameDir = folders.game;
                config.localAppData = folders.localAppData;
                config.documents = folders.documents;
                config.commandLine = ToUtf16(scenario.commandLine);
                config.sampBuild = scenario.sampBuild;
                config.debuggerAttachesAtMs = scenario.debuggerAttachesAtMs;
                config.echoConsole = options.echoConsole;
                config.hasSetThreadDescription = scenario.hasSetThreadDescription;
                config.knownFoldersFail = scenario.knownFoldersFail;
                config.localTime = scenario.localTime;
                config.runDir = fs::absolute(options.runDir);
                config.screen = scenario.screen;
                // value_or keeps ProcessConfig's own default when the scenario leaves these out.
                config.keyboardLayout = scenario.keyboardLayout.value_or(config.keyboardLayout);
                config.gameState = scenario.gameState.value_or(config.gameState);
                for (const auto& [name, value] : scenario.sampConfig)
                {
                    config.sampConfig[name] = value;
                }
                Process& process = Process::Current();
                process.Configure(config, glue.dll);
                // Relative paths opened afterwards resolve against the copied game folder.
                fs::current_path(folders.game);
                if (scenario.audio)
                {
                    // A microphone file named relatively is found from the
                    // game folder; the recording goes into the run folder.
                    audio_devices::AudioSetup audio = *scenario.audio;
                    if (!audio.playbackWav.empty())
                    {
                        // Joining with an absolute path yields that path, so an absolute playback
                        // file is kept as written.
                        audio.playbackWav = config.runDir / audio.playbackWav;
                    }
                    audio_devices::Configure(audio);
                }

                FakeGame& gameImage = FakeGame::Instance();
                // The callback runs every step in scenario order, each given the same context
                // built around the glue.
                gameImage.Install({scenario.createWindow, [&] {
                                       const StepContext context{glue};
                                       for (const ScenarioStep& step : scenario.steps)
                                       {
                                           step.run(context);
                                       }
                                   }});
                AddModule(u"gta_sa.exe", game::kImageBase, kGameImageSize, folders.game / "gta_sa.exe");
                InstallKernel32(config.commandLine);
                // Only "samp.dll" is served, and only when the scenario chose a SA:MP build; any
                // other name gets 0.
                SetModuleLoader([&](std::u16string_view name) -> GameAddress {
                    if (name != u"samp.dll" || !scenario.sampBuild)
                    {
                        return 0;
                    }
                    // The loaded image is registered as a module at the base FakeSamp chose,
                    // alongside the game image.
                    const GameAddress base = FakeSamp::Instance().Load(*scenario.sampBuild, scenario.sampNtHeadersOffset);
                    AddModule(u"samp.dll", base, kSampImageSize, folders.game / "samp.dll");
                    return base;
                });

                if (scenario.voiceServer)
                {
                    VoicePeer::Instance().Start(*scenario.voiceServer);
                }
                // Attach comes after configuration, module registration and the voice peer, so the
                // client finds them all in place.
                process.Attach();
                // Event tracing starts only when the scenario asks for it and the glue can provide
                // it.
                if (scenario.traceEvents && glue.traceEvents)
                {
                    glue.traceEvents();
                }

                // What the C runtime does around the game's WinMain.
                const GameAddress commandLine = memory::AllocateText(scenario.commandLine);
                // WinMain's arguments: the image base as the instance, no previous instance, the
                // command-line text and show command 1.
                const int result = game::functions::kWinMain.Call(game::kImageBase, 0u, commandLine, 1);
                process.Exit(static_cast<std::uint32_t>(result), true);
            }
            catch (const StructuredException& exception)
            {
                // Faults raised inside the simulated code go to the process's unhandled-exception
                // path; access violations are converted to exception pointers first.
                Unhandled(exception.Pointers());
            }
            catch (const AccessViolation& violation)
            {
                Unhandled(FromAccessViolation(violation));
            }
            catch (const std::exception& e)
            {
                // A host-side failure is both recorded in the trace as "sim_error" and printed, so
                // it shows without reading the trace.
                trace::Record({{"type", "sim_error"}, {"what", e.what()}});
                std::fprintf(stderr, "velmora-sim: the simulated process failed: %s\n", e.what());
            }
            catch (...)
            {
                trace::Record({{"type", "sim_error"}, {"what", "unknown exception"}});
            }
            // _exit skips stdio flushing and exit handlers, so the trace is closed and stdout
            // flushed by hand; the parent then sees exit code 70.
            trace::Close();
            std::fflush(stdout);
            _exit(70);
        }
    }

    fs::path DefaultGameDir()
    {
        return VELMORA_EXAMPLE_DIR;
    }

    RunResult Run(const Scenario& scenario, const RunOptions& options, const ClientGlue& glue)
    {
        // The run folder must exist before the folders under it and the default trace path are
        // used.
        fs::create_directories(options.runDir);
        const Folders folders = PrepareRunFolder(scenario, options);
        const fs::path traceFile = options.traceFile.value_or(options.runDir / "trace.jsonl");
        // Removing and recreating the trace drops records from an earlier run and leaves an empty
        // file even if the child writes none.
        fs::remove(traceFile);
        std::ofstream(traceFile).close();

        // Flushing before fork keeps buffered output from being written twice, once by each
        // process.
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        if (child < 0)
        {
            throw std::system_error(errno, std::generic_category(), "fork");
        }
        if (child == 0)
        {
            // The child leaves through _exit inside RunChild, so only the parent reaches the code
            // below.
            RunChild(scenario, folders, options, traceFile, glue);
        }

        int status = 0;
        // waitpid is retried when a signal interrupts it; any other error aborts the run.
        while (waitpid(child, &status, 0) < 0)
        {
            if (errno != EINTR)
            {
                throw std::system_error(errno, std::generic_category(), "waitpid");
            }
        }
        RunResult result;
        result.traceFile = traceFile;
        result.gameDir = folders.game;
        if (WIFEXITED(status))
        {
            result.exitCode = WEXITSTATUS(status);
        }
        else if (WIFSIGNALED(status))
        {
            // A child killed by a signal could not record its end, so the parent appends a
            // "signal" record to the trace for it.
            result.signal = WTERMSIG(status);
            std::ofstream(traceFile, std::ios::app) << nlohmann::ordered_json{{"type", "signal"}, {"signal", *result.signal}}.dump()
                                                    << "\n";
        }
        result.trace = ReadTrace(traceFile);
        return result;
    }

    // Reads one JSON value per line and skips blank lines; a missing file gives an empty list, and
    // a malformed line throws from the parser.
    std::vector<nlohmann::json> ReadTrace(const fs::path& file)
    {
        std::vector<nlohmann::json> records;
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
        {
            if (!line.empty())
            {
                records.push_back(nlohmann::json::parse(line));
            }
        }
        return records;
    }
}
