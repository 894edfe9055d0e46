/*
 * Turns a scenario document, a JSON object, into a Scenario, checking every field it reads and
 * failing with a runtime_error that begins "bad scenario: ". Keys that are absent leave the
 * Scenario's defaults or the defaults given to value() here. Steps are looked up in the step
 * registry and prepared while parsing, so a bad step fails the load before any run starts.
 * LoadScenario reads a file and rewraps the JSON library's parse and type errors with the file's
 * name.
 */
#include "Host/Sim/Scenario/Scenario.h"

#include "Host/Sim/Scenario/Steps/StepRegistry.h"
#include "Host/Sim/Scenario/VoiceKeys.h"
#include "Shared/Public/Base64.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        // Every validation failure in this file ends here, so all of them share the "bad scenario:
        // " prefix.
        [[noreturn]] void Fail(const std::string& what)
        {
            throw std::runtime_error("bad scenario: " + what);
        }

        // A step is an object with exactly one key, the step kind, whose value the registry row
        // prepares; `index` only numbers the step in messages.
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
                // A StepValueError from prepare is rewrapped with the index, e.g. "bad scenario:
                // step 2: ..."; any other exception passes through unchanged.
                return {row->name, row->prepare(step.begin().value())};
            }
            catch (const StepValueError& error)
            {
                Fail(fmt::format("step {}: {}", index, error.what()));
            }
        }

        // Checks a file entry's path and reads its content, giving FileSetup exactly the shape
        // PrepareRunFolder expects.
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
            // Any ".." component is rejected, even one that would stay inside the root, so the
            // target can never leave its root folder.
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
            // Precedence is "content", then "base64", then "dir"; a non-string "content" makes the
            // JSON library throw a type error.
            if (entry.contains("content"))
            {
                file.content = entry["content"].get<std::string>();
            }
            else if (entry.contains("base64"))
            {
                // A non-string "base64" is treated as undecodable and fails with the same message.
                const auto bytes = entry["base64"].is_string()
                                       ? base64::Decode(entry["base64"].get<std::string>())
                                       : std::nullopt;
                if (!bytes)
                {
                    Fail(fmt::format("file {:?} has a \"base64\" that is not base64", file.path));
                }
                file.content = std::string(bytes->begin(), bytes->end());
            }
            else if (!entry.value("dir", false))
            {
                Fail(fmt::format("file {:?} needs a \"content\", a \"base64\" or \"dir\": true", file.path));
            }
            return file;
        }

        // Accepts exactly "#" and six hex digits in either case; "#FF8000" gives 0xFF8000, and a
        // non-string becomes empty text and fails the length test.
        std::uint32_t ColourValue(const nlohmann::json& value, const char* key)
        {
            const std::string text = value.is_string() ? value.get<std::string>() : std::string();
            if (text.size() != 7 || text[0] != '#' ||
                text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            {
                Fail(fmt::format("\"{}\" must be a colour \"#RRGGBB\"", key));
            }
            return static_cast<std::uint32_t>(std::stoul(text.substr(1), nullptr, 16));
        }

        CameraSetup ParseCamera(const nlohmann::json& value)
        {
            CameraSetup camera;
            // Maps each accepted key to the CameraSetup flag it sets, so the loop below needs no
            // per-key branch.
            const std::pair<const char*, bool CameraSetup::*> parts[] = {
                {"created", &CameraSetup::created},
                {"parent", &CameraSetup::parent},
                {"frame_buffer", &CameraSetup::frameBuffer},
                {"frame_buffer_parent", &CameraSetup::frameBufferParent},
                {"z_buffer", &CameraSetup::zBuffer},
                {"z_buffer_parent", &CameraSetup::zBufferParent},
            };
            if (!value.is_object())
            {
                Fail("\"camera\" must be an object of parts, each true or false");
            }
            // Only the keys present are written; parts left out keep CameraSetup's defaults.
            for (const auto& item : value.items())
            {
                const std::string& key = item.key();
                const nlohmann::json& part = item.value();
                const auto found = std::find_if(std::begin(parts), std::end(parts),
                                                [&](const auto& known) { return key == known.first; });
                if (found == std::end(parts) || !part.is_boolean())
                {
                    Fail("\"camera\" takes \"created\", \"parent\", \"frame_buffer\", \"frame_buffer_parent\", "
                         "\"z_buffer\" and \"z_buffer_parent\", each true or false");
                }
                camera.*(found->second) = part.get<bool>();
            }
            return camera;
        }

        // Reads several top-level keys of the document, not a nested object, into one Screen.
        Screen ParseScreen(const nlohmann::json& document)
        {
            Screen screen;
            if (document.contains("screen"))
            {
                const nlohmann::json& size = document["screen"];
                // A side must be a JSON integer from 1 to 8192; a float such as 800.0 is rejected.
                const auto side = [](const nlohmann::json& value) {
                    return value.is_number_integer() && value.get<std::int64_t>() >= 1 &&
                           value.get<std::int64_t>() <= 8192;
                };
                if (!size.is_array() || size.size() != 2 || !side(size[0]) || !side(size[1]))
                {
                    Fail("\"screen\" must be [width, height], each 1 to 8192");
                }
                screen.width = size[0].get<std::uint32_t>();
                screen.height = size[1].get<std::uint32_t>();
            }
            if (document.contains("background"))
            {
                screen.background = ColourValue(document["background"], "background");
            }
            screen.renderWareFails = document.value("renderware_fails", false);
            if (document.contains("camera"))
            {
                screen.camera = ParseCamera(document["camera"]);
            }
            screen.traceDraw = document.value("trace_draw", false);
            return screen;
        }
    }

    namespace
    {
        // A 32-bit unsigned number under `key`.
        std::uint32_t Number32Key(const nlohmann::json& value, std::string_view key)
        {
            constexpr std::int64_t kHighest = std::numeric_limits<std::uint32_t>::max();
            // The JSON library stores non-negative integers as unsigned and others as signed, so
            // both kinds are range-checked; 4294967296, -1 and floats all fail.
            const bool fits = value.is_number_unsigned()
                                  ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kHighest)
                                  : value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                                        value.get<std::int64_t>() <= kHighest;
            if (!fits)
            {
                Fail(fmt::format("{:?} must be a number from 0 to 0xFFFFFFFF", key));
            }
            return value.get<std::uint32_t>();
        }

        bool IsInt32(const nlohmann::json& number)
        {
            using Limits = std::numeric_limits<std::int32_t>;
            // Same two-kind check for a signed 32-bit range: 2147483648 fails, -2147483648 passes.
            if (number.is_number_unsigned())
            {
                return number.get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max());
            }
            return number.is_number_integer() && number.get<std::int64_t>() >= Limits::min() &&
                   number.get<std::int64_t>() <= Limits::max();
        }

        // Names and the whole numbers SA:MP's configuration file holds for them.
        std::map<std::string, std::int32_t> SampConfig(const nlohmann::json& value)
        {
            if (!value.is_object())
            {
                Fail("\"samp_config\" must be an object of names and whole numbers");
            }
            std::map<std::string, std::int32_t> entries;
            for (const auto& item : value.items())
            {
                // An empty name or a value outside the int32 range fails the whole entry list.
                if (item.key().empty() || !IsInt32(item.value()))
                {
                    Fail(fmt::format(
                        "\"samp_config\" entry {:?} must be a name with a whole number from -2147483648 to 2147483647",
                        item.key()));
                }
                entries[item.key()] = item.value().get<std::int32_t>();
            }
            return entries;
        }

        // "YYYY-MM-DDTHH:MM:SS", a real calendar moment.
        std::tm ParseLocalTime(const nlohmann::json& value)
        {
            constexpr std::string_view kExpected = "\"local_time\" must be \"YYYY-MM-DDTHH:MM:SS\"";
            if (!value.is_string())
            {
                Fail(std::string(kExpected));
            }
            const std::string text = value.get<std::string>();
            std::tm time{};
            int year = 0;
            int month = 0;
            int consumed = 0;
            // The length test and the %n count together reject trailing text and short fields, so
            // only the full 19-character form passes.
            if (text.size() != 19 ||
                std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &time.tm_mday, &time.tm_hour,
                            &time.tm_min, &time.tm_sec, &consumed) != 6 ||
                consumed != 19)
            {
                Fail(std::string(kExpected));
            }
            time.tm_year = year - 1900;
            time.tm_mon = month - 1;
            // The calendar must keep the moment as written (no 31 April).
            std::tm normalised = time;
            // timegm normalises a copy: day 31 of month 4 becomes day 1 of month 5, which the day
            // and month comparison below catches.
            timegm(&normalised);
            // Month, hour, minute and second ranges are checked on the values as written.
            if (month < 1 || month > 12 || time.tm_hour > 23 || time.tm_min > 59 || time.tm_sec > 59 ||
                normalised.tm_mday != time.tm_mday || normalised.tm_mon != time.tm_mon)
            {
                Fail(fmt::format("\"local_time\" {:?} is not a real moment", text));
            }
            // The returned tm is the one as written; its weekday, day-of-year and daylight-saving
            // fields stay zero.
            return time;
        }
    }

    Scenario ParseScenario(const nlohmann::json& document)
    {
        if (!document.is_object())
        {
            Fail("the document must be a JSON object");
        }
        Scenario scenario;
        // An explicit null clears the SA:MP build; only the two listed build strings are accepted.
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
        // Without the key the NT-headers offset defaults to 0x80.
        scenario.sampNtHeadersOffset = document.value("samp_nt_headers_offset", 0x80u);
        if (document.contains("command_line"))
        {
            // A value of the wrong type here makes the JSON library throw, which LoadScenario
            // rewraps with the file name.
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
        scenario.knownFoldersFail = document.value("known_folders_fail", false);
        // The browser engine is installed unless the scenario turns it off.
        scenario.browserEngine = document.value("browser_engine", true);
        if (document.contains("local_time"))
        {
            scenario.localTime = ParseLocalTime(document["local_time"]);
        }
        scenario.screen = ParseScreen(document);
        if (document.contains("keyboard_layout"))
        {
            scenario.keyboardLayout = Number32Key(document["keyboard_layout"], "keyboard_layout");
        }
        if (document.contains("game_state"))
        {
            scenario.gameState = Number32Key(document["game_state"], "game_state");
        }
        if (document.contains("samp_config"))
        {
            scenario.sampConfig = SampConfig(document["samp_config"]);
        }
        if (document.contains("voice_server"))
        {
            scenario.voiceServer = ParseVoiceServer(document["voice_server"]);
        }
        if (document.contains("audio"))
        {
            scenario.audio = ParseAudio(document["audio"]);
        }
        if (document.contains("files"))
        {
            // File entries keep their order; since PrepareRunFolder removes each target first, a
            // later entry for the same path replaces an earlier one.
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
            // Steps keep their order, and the index goes into any error message.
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
            // JSON parse and type errors gain the file name; errors raised through Fail pass
            // through as they are.
            throw std::runtime_error(fmt::format("bad scenario {}: {}", file.string(), e.what()));
        }
    }
}
