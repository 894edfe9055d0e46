#include "Host/Sim/Scenario/Scenario.h"

#include "Host/Sim/Scenario/Steps/StepRegistry.h"

#include <fmt/format.h>

#include <fstream>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        [[noreturn]] void Fail(const std::string& what)
        {
            throw std::runtime_error("bad scenario: " + what);
        }

        ScenarioStep ParseStep(const nlohmann::json& step, std::size_t index)
        {
            if (!step.is_object() || step.size() != 1)
            {
                Fail(fmt::format("step {} must be an object with exactly one key", index));
            }
            const StepRow* row = FindStepRow(step.begin().key());
            if (row == nullptr)
            {
                Fail(fmt::format("step {} has the unknown kind {:?}", index, step.begin().key()));
            }
            try
            {
                return {row->name, row->prepare(step.begin().value())};
            }
            catch (const StepValueError& error)
            {
                Fail(fmt::format("step {}: {}", index, error.what()));
            }
        }

        FileSetup ParseFile(const nlohmann::json& entry)
        {
            if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string())
            {
                Fail("every entry of \"files\" needs a \"path\"");
            }
            FileSetup file{entry["path"].get<std::string>(), std::nullopt};
            const std::filesystem::path path(file.path);
            if (path.is_absolute() || path.empty())
            {
                Fail(fmt::format("file path {:?} must be relative to a root", file.path));
            }
            for (const auto& part : path)
            {
                if (part == "..")
                {
                    Fail(fmt::format("file path {:?} may not leave its root", file.path));
                }
            }
            const std::string root = path.begin()->string();
            if (root != "game" && root != "appdata" && root != "documents")
            {
                Fail(fmt::format("file path {:?} must start with game/, appdata/ or documents/", file.path));
            }
            if (entry.contains("content"))
            {
                file.content = entry["content"].get<std::string>();
            }
            else if (!entry.value("dir", false))
            {
                Fail(fmt::format("file {:?} needs a \"content\" or \"dir\": true", file.path));
            }
            return file;
        }
    }

    Scenario ParseScenario(const nlohmann::json& document)
    {
        if (!document.is_object())
        {
            Fail("the document must be a JSON object");
        }
        Scenario scenario;
        if (document.contains("samp_build"))
        {
            const nlohmann::json& build = document["samp_build"];
            if (build.is_null())
            {
                scenario.sampBuild.reset();
            }
            else if (build == "0.3.7" || build == "0.3.7-R3-1")
            {
                scenario.sampBuild = build.get<std::string>();
            }
            else
            {
                Fail("\"samp_build\" must be \"0.3.7\", \"0.3.7-R3-1\" or null");
            }
        }
        scenario.sampNtHeadersOffset = document.value("samp_nt_headers_offset", 0x80u);
        if (document.contains("command_line"))
        {
            scenario.commandLine = document["command_line"].get<std::string>();
        }
        if (document.contains("game_dir"))
        {
            scenario.gameDir = document["game_dir"].get<std::string>();
        }
        if (document.contains("debugger_attaches_after_ms"))
        {
            scenario.debuggerAttachesAtMs = document["debugger_attaches_after_ms"].get<std::uint32_t>();
        }
        scenario.createWindow = document.value("create_window", true);
        scenario.traceEvents = document.value("trace_events", false);
        scenario.hasSetThreadDescription = document.value("set_thread_description", true);
        scenario.uiPage = document.value("ui_page", false);
        if (document.contains("files"))
        {
            for (const nlohmann::json& entry : document["files"])
            {
                scenario.files.push_back(ParseFile(entry));
            }
        }
        if (document.contains("steps"))
        {
            if (!document["steps"].is_array())
            {
                Fail("\"steps\" must be an array");
            }
            const nlohmann::json& steps = document["steps"];
            for (std::size_t i = 0; i < steps.size(); ++i)
            {
                scenario.steps.push_back(ParseStep(steps[i], i));
            }
        }
        return scenario;
    }

    Scenario LoadScenario(const std::filesystem::path& file)
    {
        std::ifstream in(file);
        if (!in)
        {
            throw std::runtime_error("cannot open the scenario " + file.string());
        }
        try
        {
            return ParseScenario(nlohmann::json::parse(in));
        }
        catch (const nlohmann::json::exception& e)
        {
            throw std::runtime_error(fmt::format("bad scenario {}: {}", file.string(), e.what()));
        }
    }
}
