#include "Host/Sim/Scenario/Runner.h"

#include "Host/Public/GameAddresses.h"
#include "Host/Public/Code.h"
#include "Host/Public/CodePage.h"
#include "Host/Public/GameSignatures.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/FakeGame.h"
#include "Host/Sim/World/FakeKernel32.h"
#include "Host/Sim/World/FakeSamp.h"
#include "Host/Sim/World/Faults.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/SimModules.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/WideText.h"
#include "Shared/Public/MsvcThrow.h"

#include <fmt/format.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace host::sim
{
    namespace
    {
        struct Folders
        {
            fs::path game;
            fs::path localAppData;
            fs::path documents;
        };

        Folders PrepareRunFolder(const Scenario& scenario, const RunOptions& options)
        {
            Folders folders{options.runDir / "game", options.runDir / "user" / "AppData" / "Local",
                            options.runDir / "user" / "Documents"};
            fs::remove_all(folders.game);
            fs::remove_all(options.runDir / "user");
            fs::create_directories(folders.game);
            fs::create_directories(folders.localAppData);
            fs::create_directories(folders.documents);
            const fs::path source = scenario.gameDir.value_or(DefaultGameDir());
            if (!fs::is_directory(source))
            {
                throw std::runtime_error("the game folder " + source.string() + " does not exist");
            }
            for (const fs::directory_entry& entry : fs::directory_iterator(source))
            {
                // The example folder keeps its scenarios beside the game files.
                if (entry.path().filename() != "scenarios")
                {
                    fs::copy(entry.path(), folders.game / entry.path().filename(), fs::copy_options::recursive);
                }
            }

            for (const FileSetup& file : scenario.files)
            {
                const fs::path relative(file.path);
                const std::string root = relative.begin()->string();
                const fs::path base = root == "game" ? folders.game
                                      : root == "appdata" ? folders.localAppData
                                                          : folders.documents;
                const fs::path target = base / relative.lexically_relative(root);
                // A setup entry replaces whatever the game folder had there.
                fs::remove_all(target);
                if (!file.content)
                {
                    fs::create_directories(target);
                    continue;
                }
                fs::create_directories(target.parent_path());
                std::ofstream out(target, std::ios::binary);
                out << *file.content;
                if (!out)
                {
                    throw std::runtime_error("cannot write " + target.string());
                }
            }
            return folders;
        }

        constexpr std::uint32_t kWmKeyDown = 0x100;
        constexpr std::uint32_t kWmKeyUp = 0x101;

        void RunStep(const nlohmann::json& step, const ClientGlue& glue)
        {
            const std::string kind = step.begin().key();
            const nlohmann::json& value = step.begin().value();
            FakeSamp& samp = FakeSamp::Instance();
            if (kind == "frames")
            {
                const auto count = value.get<std::uint64_t>();
                for (std::uint64_t i = 0; i < count; ++i)
                {
                    code::Call<game::signatures::FrameRoutine>(game::kFrameRoutine);
                }
                trace::Record({{"type", "frames"}, {"count", count}, {"total", FakeGame::Instance().FramesRun()}});
            }
            else if (kind == "net_game")
            {
                samp.SetNetGame(value.get<bool>());
            }
            else if (kind == "message")
            {
                code::Call<samp::signatures::WindowProcedure>(
                    samp.WindowProcedure(), FakeGame::Instance().MainWindow(), value.value("msg", 0u),
                    value.value("wparam", 0u), value.value("lparam", 0));
            }
            else if (kind == "foreground")
            {
                Process::Current().foregroundWindow =
                    value.get<bool>() ? FakeGame::Instance().MainWindow() : FakeGame::kOtherWindowHandle;
            }
            else if (kind == "post_task" && value.is_object() && value.contains("throw"))
            {
                const std::string what = value["throw"].get<std::string>();
                std::thread poster([&] { glue.postThrowingTask(what); });
                poster.join();
            }
            else if (kind == "post_task")
            {
                const std::string text = value.is_string() ? value.get<std::string>() : value["text"].get<std::string>();
                const std::string then = value.is_object() ? value.value("posts", "") : "";
                std::thread poster([&] { glue.postTask(text, then); });
                poster.join();
            }
            else if (kind == "key_down" || kind == "key_up" || kind == "key")
            {
                const auto key = value.get<std::uint32_t>();
                const auto send = [&](bool down) {
                    Process::Current().SetKeyDown(key, down);
                    code::Call<samp::signatures::WindowProcedure>(samp.WindowProcedure(),
                                                                  FakeGame::Instance().MainWindow(),
                                                                  down ? kWmKeyDown : kWmKeyUp, key, 0);
                };
                if (kind != "key_up")
                {
                    send(true);
                }
                if (kind != "key_down")
                {
                    send(false);
                }
            }
            else if (kind == "chat")
            {
                glue.submitChat(codepage::WideToAnsi(ToUtf16(value.get<std::string>())));
            }
            else if (kind == "samp_input_open")
            {
                samp.SetInputOpen(value.get<bool>());
            }
            else if (kind == "samp_dialog_open")
            {
                samp.SetDialogOpen(value.get<bool>());
            }
            else if (kind == "menu")
            {
                memory::Write<std::uint8_t>(game::kMenuManager + game::kMenuManagerMenuOpenOffset, value.get<bool>() ? 1 : 0);
                trace::Record({{"type", "menu"}, {"open", value.get<bool>()}});
            }
            else if (kind == "raise" || kind == "throw_cpp")
            {
                seh::ExceptionPointers pointers;
                if (kind == "raise")
                {
                    pointers.record.code = value["code"].get<std::uint32_t>();
                    pointers.record.address = value["address"].get<GameAddress>();
                    pointers.record.parameters = value.value("parameters", std::vector<std::uint32_t>{});
                }
                else
                {
                    const msvc::ThrownObject thrown = msvc::LayOutThrow(
                        {value["types"].get<std::vector<std::string>>(), value["what"].get<std::string>(), {}});
                    pointers.record.code = seh::kMsvcCppException;
                    pointers.record.address = value.value("address", 0x401000u);
                    pointers.record.parameters = thrown.Parameters();
                }
                pointers.context.eip = pointers.record.address;
                pointers.context.esp = 0x0019FF40;
                pointers.context.ebp = 0x0019FF88;
                if (value.value("thread", "game") == "other")
                {
                    // Nothing on that thread guards it: the unhandled filter decides.
                    std::thread thread([pointers] {
                        try
                        {
                            Raise(pointers);
                        }
                        catch (const StructuredException& exception)
                        {
                            Unhandled(exception.Pointers());
                        }
                    });
                    thread.join();
                }
                else
                {
                    Raise(pointers);
                }
            }
            else if (kind == "game_write")
            {
                SetCurrentInstruction(value.value("eip", 0u));
                memory::Write<std::uint32_t>(value["address"].get<GameAddress>(), value["value"].get<std::uint32_t>());
                SetCurrentInstruction(0);
            }
            else if (kind == "manual_crash" || kind == "failed_assertion" || kind == "unreachable" ||
                     kind == "imgui_assert")
            {
                glue.clientStep(kind, value);
            }
            else if (kind == "unload" && value.get<bool>())
            {
                Process::Current().DetachForUnload();
            }
        }

        [[noreturn]] void RunChild(const Scenario& scenario, const Folders& folders, const RunOptions& options,
                                   const fs::path& traceFile, const ClientGlue& glue)
        {
            try
            {
                trace::Open(traceFile);
                ProcessConfig config;
                config.gameDir = folders.game;
                config.localAppData = folders.localAppData;
                config.documents = folders.documents;
                config.commandLine = ToUtf16(scenario.commandLine);
                config.sampBuild = scenario.sampBuild;
                config.debuggerAttachesAtMs = scenario.debuggerAttachesAtMs;
                config.echoConsole = options.echoConsole;
                config.hasSetThreadDescription = scenario.hasSetThreadDescription;
                Process& process = Process::Current();
                process.Configure(config, glue.dll);
                fs::current_path(folders.game);

                FakeGame& gameImage = FakeGame::Instance();
                gameImage.Install({scenario.createWindow ? glue.windowCreated : nullptr, scenario.createWindow, [&] {
                                       for (const nlohmann::json& step : scenario.steps)
                                       {
                                           RunStep(step, glue);
                                       }
                                   }});
                AddModule(u"gta_sa.exe", game::kImageBase, kGameImageSize, folders.game / "gta_sa.exe");
                InstallKernel32(config.commandLine);
                SetModuleLoader([&](std::u16string_view name) -> GameAddress {
                    if (name != u"samp.dll" || !scenario.sampBuild)
                    {
                        return 0;
                    }
                    const GameAddress base = FakeSamp::Instance().Load(*scenario.sampBuild, scenario.sampNtHeadersOffset);
                    AddModule(u"samp.dll", base, kSampImageSize, folders.game / "samp.dll");
                    return base;
                });

                process.Attach();
                if (scenario.traceEvents && glue.traceEvents)
                {
                    glue.traceEvents();
                }
                if (scenario.uiPage && glue.attachUiPage)
                {
                    glue.attachUiPage();
                }

                // What the C runtime does around the game's WinMain.
                const GameAddress commandLine = memory::AllocateText(scenario.commandLine);
                const int result =
                    code::Call<game::signatures::WinMain>(game::kWinMain, game::kImageBase, 0u, commandLine, 1);
                process.Exit(static_cast<std::uint32_t>(result), true);
            }
            catch (const StructuredException& exception)
            {
                Unhandled(exception.Pointers());
            }
            catch (const AccessViolation& violation)
            {
                Unhandled(FromAccessViolation(violation));
            }
            catch (const std::exception& e)
            {
                trace::Record({{"type", "sim_error"}, {"what", e.what()}});
                std::fprintf(stderr, "velmora-sim: the simulated process failed: %s\n", e.what());
            }
            catch (...)
            {
                trace::Record({{"type", "sim_error"}, {"what", "unknown exception"}});
            }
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
        fs::create_directories(options.runDir);
        const Folders folders = PrepareRunFolder(scenario, options);
        const fs::path traceFile = options.traceFile.value_or(options.runDir / "trace.jsonl");
        fs::remove(traceFile);
        std::ofstream(traceFile).close();

        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        if (child < 0)
        {
            throw std::system_error(errno, std::generic_category(), "fork");
        }
        if (child == 0)
        {
            RunChild(scenario, folders, options, traceFile, glue);
        }

        int status = 0;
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
            result.signal = WTERMSIG(status);
            std::ofstream(traceFile, std::ios::app) << nlohmann::ordered_json{{"type", "signal"}, {"signal", *result.signal}}.dump()
                                                    << "\n";
        }
        result.trace = ReadTrace(traceFile);
        return result;
    }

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
