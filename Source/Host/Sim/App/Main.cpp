// velmora-sim: plays the game process around the client on Linux.
#include "Host/Sim/App/ClientGlue.h"
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Scenario.h"
#include "Host/Sim/Scenario/Steps/StepRegistry.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    // Printed after any error message, so that both the run form and the table form are shown
    // together.
    constexpr const char* kUsage =
        "usage: velmora-sim [--scenario FILE] [--game-dir DIR] [--trace FILE] [--run-dir DIR] [--quiet]\n"
        "       velmora-sim --steps-table\n";

    // Command-line options as Parse leaves them; the optional members stay empty unless their flag
    // is given, so the scenario's own settings or RunOptions' defaults then apply.
    struct Arguments
    {
        fs::path scenario;
        std::optional<fs::path> gameDir;
        std::optional<fs::path> trace;
        // Evaluated when an Arguments is made, so the default is relative to the working directory
        // at start-up.
        fs::path runDir = fs::current_path() / "velmora-run";
        bool quiet = false;
        // Print the table of scenario steps instead of running.
        bool stepsTable = false;
    };

    Arguments Parse(int argc, char** argv)
    {
        Arguments arguments;
        // The default scenario, replaced by --scenario; it lies under DefaultGameDir's folder even
        // when --game-dir names another.
        arguments.scenario = host::sim::DefaultGameDir() / "scenarios" / "demo.json";
        for (int i = 1; i < argc; ++i)
        {
            const std::string flag = argv[i];
            // Takes the next argument and advances i past it, so a flag's value is never read as a
            // flag; a flag in last place throws, and main prints that message with the usage.
            const auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                {
                    throw std::runtime_error(flag + " needs a value");
                }
                return argv[++i];
            };
            if (flag == "--scenario")
            {
                // Kept as given, relative paths included, while the other paths are made absolute
                // here.
                arguments.scenario = value();
            }
            else if (flag == "--game-dir")
            {
                arguments.gameDir = fs::absolute(value());
            }
            else if (flag == "--trace")
            {
                arguments.trace = fs::absolute(value());
            }
            else if (flag == "--run-dir")
            {
                arguments.runDir = fs::absolute(value());
            }
            else if (flag == "--quiet")
            {
                arguments.quiet = true;
            }
            else if (flag == "--steps-table")
            {
                arguments.stepsTable = true;
            }
            else
            {
                // Positional arguments are not accepted either: anything not listed above is an
                // error.
                throw std::runtime_error("unknown argument " + flag);
            }
        }
        return arguments;
    }

    // Tallies the trace records by their type field and prints a summary; message boxes are
    // printed during the scan, so they appear above the heading.
    void PrintSummary(const host::sim::RunResult& result)
    {
        std::map<std::string, int> counts;
        std::uint64_t frames = 0;
        std::vector<std::string> screenshots;
        for (const nlohmann::json& record : result.trace)
        {
            const std::string type = record.value("type", "");
            ++counts[type];
            if (type == "frames")
            {
                // A later frames record replaces the earlier count, so the last total is the one
                // shown.
                frames = record.value("total", frames);
            }
            if (type == "screenshot")
            {
                screenshots.push_back(record.value("path", ""));
            }
            if (type == "msgbox")
            {
                fmt::print("  message box {:?}: {:?}\n", record.value("title", ""), record.value("text", ""));
            }
        }
        fmt::print("\nvelmora-sim summary\n");
        // operator[] adds a zero entry for a type that never appeared, so a missing type prints as
        // no or 0.
        fmt::print("  window created:  {}\n", counts["window_created"] > 0 ? "yes" : "no");
        fmt::print("  frames run:      {}\n", frames);
        fmt::print("  log lines:       {}\n", counts["log"]);
        if (result.exitCode)
        {
            fmt::print("  exit code:       {}\n", *result.exitCode);
        }
        if (result.signal)
        {
            fmt::print("  died of signal:  {}\n", *result.signal);
        }
        fmt::print("  trace:           {}\n", result.traceFile.string());
        fmt::print("  log file:        {}\n", (result.gameDir / "VELMORA" / "client.log").string());
        for (const std::string& screenshot : screenshots)
        {
            fmt::print("  screenshot:      {}\n", screenshot);
        }
    }
}

int main(int argc, char** argv)
{
    try
    {
        const Arguments arguments = Parse(argc, argv);
        if (arguments.stepsTable)
        {
            // Printed without loading any scenario, so the other flags do not matter here.
            fmt::print("{}", host::sim::StepsTable());
            return 0;
        }
        host::sim::Scenario scenario = host::sim::LoadScenario(arguments.scenario);
        if (arguments.gameDir)
        {
            // The command line wins over the scenario's own game folder.
            scenario.gameDir = arguments.gameDir;
        }
        host::sim::RunOptions options;
        options.runDir = arguments.runDir;
        options.traceFile = arguments.trace;
        options.echoConsole = !arguments.quiet;
        const host::sim::RunResult result = host::sim::Run(scenario, options, host::sim::MakeClientGlue());
        PrintSummary(result);
        // The process's exit code, or 128 plus the signal number when it died of one: signal 11
        // gives 139; with neither, 128.
        return result.exitCode.value_or(128 + result.signal.value_or(0));
    }
    catch (const std::exception& e)
    {
        fmt::print(stderr, "velmora-sim: {}\n{}", e.what(), kUsage);
        // Bad arguments, a scenario that cannot be loaded and any std::exception thrown out of the
        // run all end with status 2.
        return 2;
    }
}
