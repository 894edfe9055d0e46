#include "Host/Sim/Scenario/Scenario.h"

#include <fmt/format.h>

#include <fstream>
#include <set>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        const std::set<std::string> kStepKinds = {"frames",    "net_game", "message",         "foreground",
                                                  "post_task", "unload",   "key_down",        "key_up",
                                                  "key",       "chat",     "samp_input_open", "samp_dialog_open",
                                                  "menu",      "raise",    "throw_cpp",       "game_write",
                                                  "manual_crash", "failed_assertion", "unreachable", "imgui_assert"};

        [[noreturn]] void Fail(const std::string& what)
        {
            throw std::runtime_error("bad scenario: " + what);
        }

        void CheckStep(const nlohmann::json& step, std::size_t index)
        {
            if (!step.is_object() || step.size() != 1)
            {
                Fail(fmt::format("step {} must be an object with exactly one key", index));
            }
            const std::string kind = step.begin().key();
            const nlohmann::json& value = step.begin().value();
            if (!kStepKinds.contains(kind))
            {
                Fail(fmt::format("step {} has the unknown kind {:?}", index, kind));
            }
            if (kind == "frames" && !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
            {
                Fail(fmt::format("step {}: \"frames\" takes a count", index));
            }
            if ((kind == "net_game" || kind == "foreground" || kind == "unload" || kind == "samp_input_open" ||
                 kind == "samp_dialog_open" || kind == "menu") &&
                !value.is_boolean())
            {
                Fail(fmt::format("step {}: {:?} takes true or false", index, kind));
            }
            const bool throwingTask =
                value.is_object() && value.size() == 1 && value.contains("throw") && value["throw"].is_string();
            if (kind == "post_task" && !value.is_string() && !throwingTask &&
                !(value.is_object() && value.contains("text") && value["text"].is_string() &&
                  (!value.contains("posts") || value["posts"].is_string())))
            {
                Fail(fmt::format("step {}: \"post_task\" takes a text, {{\"text\", \"posts\"}} or {{\"throw\"}}",
                                 index));
            }
            if ((kind == "key_down" || kind == "key_up" || kind == "key") &&
                !(value.is_number_integer() && value.get<std::int64_t>() > 0 && value.get<std::int64_t>() < 256))
            {
                Fail(fmt::format("step {}: {:?} takes a virtual-key code", index, kind));
            }
            if ((kind == "manual_crash" || kind == "failed_assertion") && !value.is_string())
            {
                Fail(fmt::format("step {}: {:?} takes a text", index, kind));
            }
            if ((kind == "raise" && !(value.is_object() && value.contains("code") && value.contains("address"))) ||
                (kind == "throw_cpp" && !(value.is_object() && value.contains("types") && value.contains("what"))) ||
                (kind == "game_write" && !(value.is_object() && value.contains("address") && value.contains("value"))))
            {
                Fail(fmt::format("step {}: {:?} is missing a field", index, kind));
            }
            if (kind == "chat" && !value.is_string())
            {
                Fail(fmt::format("step {}: \"chat\" takes a text", index));
            }
            if (kind == "message")
            {
                if (!value.is_object() || !value.contains("msg"))
                {
                    Fail(fmt::format("step {}: \"message\" takes {{\"msg\", \"wparam\", \"lparam\"}}", index));
                }
                for (const char* field : {"msg", "wparam", "lparam"})
                {
                    if (value.contains(field) && !value[field].is_number_integer())
                    {
                        Fail(fmt::format("step {}: message field {:?} must be a number", index, field));
                    }
                }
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
            scenario.steps = document["steps"];
            for (std::size_t i = 0; i < scenario.steps.size(); ++i)
            {
                CheckStep(scenario.steps[i], i);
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
