// Custom models in the simulated game: the example definitions read at
// start-up, the custom archive registered after the interior archive, and
// the models handed to the game's readers after DATA\DEFAULT.DAT.
#include "Shared/Public/ModelKey.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // Wraps one scenario step as a single-key object, so Step("frames", 1) gives {"frames": 1};
    // the key is the step kind SimRun acts on.
    json Step(const std::string& kind, json value)
    {
        return {{kind, std::move(value)}};
    }

    // Builds the document SimRun reads: the extra files to place (none by default) and the steps,
    // run in the order given.
    json Scenario(std::vector<json> steps, json files = json::array())
    {
        return {{"files", std::move(files)}, {"steps", std::move(steps)}};
    }

    // Returns the first traced "model_info" record with this id, or a JSON null when none was
    // traced, so every id a test looks up must also be asked for by a "model_info" step.
    json ModelInfo(const SimRun& run, int id)
    {
        for (const json& record : run.Records("model_info"))
        {
            if (record["id"] == id)
            {
                return record;
            }
        }
        return nullptr;
    }

    // Turns traced JSON strings into std::string so they compare with a vector of expected texts;
    // get throws on any value that is not a string.
    std::vector<std::string> Texts(const std::vector<json>& values)
    {
        std::vector<std::string> texts;
        for (const json& value : values)
        {
            texts.push_back(value.get<std::string>());
        }
        return texts;
    }

    TEST(Models, TheExampleModelsAreRegisteredAfterTheDefaultLevelFileVehiclesFirst)
    {
        // One frame is enough for the start-up loading to run.
        const SimRun run(Scenario({Step("frames", 1)}));
        ASSERT_EQ(run.ExitCode(), 0);

        EXPECT_EQ(Texts(run.Fields("image_added", "path")),
                  (std::vector<std::string>{"MODELS\\GTA3.IMG", "MODELS\\GTA_INT.IMG", "VELMORA\\MODELS\\VELMORA.IMG",
                                            "MODELS\\PLAYER.IMG"}));
        // The third archive, the custom one, is the one registered with not_player set.
        EXPECT_EQ(run.Records("image_added")[2]["not_player"], true);

        const std::vector<json> lines = run.Records("model_line");
        // One vehicle line and two object lines, matching the logged counts; the ped is checked
        // through its "model_added" record further down.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0]["kind"], "vehicle");
        EXPECT_EQ(lines[0]["line"], "15000 vlm_patrol vlm_patrol car PATROL PATROL null executive 5 0 1210 1025 "
                                    "0.700000 0.700000 -1");
        EXPECT_EQ(lines[1]["kind"], "object");
        EXPECT_EQ(lines[1]["line"], "15001 vlm_bench vlm_park 150.000000 0");
        // DRAW_LAST and IS_DAMAGEABLE.
        EXPECT_EQ(lines[2]["line"], "15002 vlm_road_sign vlm_park 300.000000 4100");

        // Between the game's two level files.
        const std::vector<json>& trace = run.Result().trace;
        // Index of the first trace record of that type whose field equals value; when none matches
        // it returns trace.size(), so an ordering check fails when the missing record is the
        // earlier one expected.
        const auto position = [&](const std::string& type, const std::string& field, const std::string& value) {
            const auto found = std::find_if(trace.begin(), trace.end(), [&](const json& record) {
                // value() with a default lets records without "type" or the field compare as empty
                // instead of throwing.
                return record.value("type", "") == type && record.value(field, json()) == value;
            });
            return found - trace.begin();
        };
        // Expected order: DEFAULT.DAT, the first vehicle line, the ped's addition, then GTA.DAT.
        const auto defaultDat = position("level_file", "path", "DATA\\DEFAULT.DAT");
        const auto gtaDat = position("level_file", "path", "DATA\\GTA.DAT");
        const auto firstLine = position("model_line", "kind", "vehicle");
        const auto ped = position("model_added", "kind", "ped");
        EXPECT_LT(defaultDat, firstLine);
        EXPECT_LT(firstLine, ped);
        EXPECT_LT(ped, gtaDat);

        // Only presence is checked here, not the order of these log lines.
        for (const char* line : {"Loaded 2 custom object models", "Loaded 1 custom ped models",
                                 "Loaded 1 custom vehicle models", "Registering vehicle models",
                                 "Registering object models", "Registering ped models"})
        {
            EXPECT_TRUE(run.HasLog(line)) << line;
        }
    }

    TEST(Models, WhatTheGameHoldsForEachExampleModel)
    {
        // After one frame, four models are read, then the siren answer for the custom vehicle and
        // for ids 596 and 411.
        const SimRun run(Scenario({Step("frames", 1), Step("model_info", 15000), Step("model_info", 15001),
                                   Step("model_info", 15003), Step("model_info", 15100), Step("siren", 15000),
                                   Step("siren", 596), Step("siren", 411)}));
        ASSERT_EQ(run.ExitCode(), 0);

        const json vehicle = ModelInfo(run, 15000);
        EXPECT_EQ(vehicle["kind"], "vehicle");
        EXPECT_EQ(vehicle["name"], "vlm_patrol");
        // Two colour sets of four values each.
        EXPECT_EQ(vehicle["colour_sets"], json::parse("[[0, 1, 0, 1], [1, 0, 1, 0]]"));
        // Its two components, then the two every custom vehicle takes; a
        // component learns its name from the vehicle.
        EXPECT_EQ(vehicle["upgrades"],
                  json::parse("[1010, 1025, 1087, 1086, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1]"));
        // Its handling was registered behind the game file's seven cars,
        // and the vehicle line's handling name found it there.
        EXPECT_EQ(vehicle["handling"], 7);

        EXPECT_EQ(ModelInfo(run, 15001)["kind"], "atomic");
        EXPECT_EQ(ModelInfo(run, 15001)["textures"], "vlm_park");
        // Switched off by its name.
        EXPECT_EQ(ModelInfo(run, 15003)["exists"], false);

        const json ped = ModelInfo(run, 15100);
        EXPECT_EQ(ped["kind"], "ped");
        EXPECT_EQ(ped["key"], ModelKey("VLM_COURIER"));
        EXPECT_EQ(ped["textures"], "vlm_courier");
        EXPECT_EQ(ped["anim_file"], "null");
        EXPECT_EQ(ped["shared_col_model"], true);
        // The raw number stands as read from the model's definition and traced.
        EXPECT_EQ(ped["ped_type"], 4);
        // STAT_STREET_GUY in the simulated game's list.
        EXPECT_EQ(ped["stat_type"], 14);
        EXPECT_EQ(ped["anim_group"], 118);
        // NORMAL, MOPED and BICYCLE.
        EXPECT_EQ(ped["cars_can_drive"], 1 | 1 << 7 | 1 << 11);
        EXPECT_EQ(ped["flags"], 0);
        EXPECT_EQ(ped["radio"], json::parse("[6, 11]"));
        // WMYST is 205 in the GEN voice table.
        EXPECT_EQ(ped["voice"], json::parse("[0, 205, 205, 205]"));

        // Siren answers come in step order: 15000, 596, 411.
        EXPECT_EQ(run.Fields("siren", "siren"), (std::vector<json>{true, true, false}));
    }

    TEST(Models, ABrokenDefinitionIsLoggedWithItsPathAndTheOthersLoad)
    {
        // A definition whose drawDistance is a string rather than a number, and a directory inside
        // the objects folder; the run must still exit 0 and keep the example's two objects.
        const SimRun run(Scenario({Step("frames", 1), Step("model_info", 15010)},
                                  {{{"path", "game/VELMORA/models/definitions/objects/lamp.json"},
                                    {"content", R"({"id": 15010, "model": "l", "textures": "t", "drawDistance": "9"})"}},
                                   {{"path", "game/VELMORA/models/definitions/objects/subfolder"}, {"dir", true}}}));
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<std::string> logs = run.LogTexts();
        // Only the tail of the path is compared, so whatever precedes the VELMORA folder may vary.
        const auto failed = std::find_if(logs.begin(), logs.end(), [](const std::string& line) {
            return line.starts_with("Failed to load custom obj model definition from \"") &&
                   line.ends_with("/VELMORA/models/definitions/objects/lamp.json\"");
        });
        ASSERT_NE(failed, logs.end());
        // The exception's message must be the log line right after the failure line.
        EXPECT_EQ(*(failed + 1), "Got an exception: [json.exception.type_error.302] type must be number, but is string");
        EXPECT_TRUE(run.HasLog("Loaded 2 custom object models"));
        // The broken definition registers nothing under its id.
        EXPECT_EQ(ModelInfo(run, 15010)["exists"], false);
    }
}
