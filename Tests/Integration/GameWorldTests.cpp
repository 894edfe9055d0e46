// The simulated game's world in a run: its state from the scenario, the
// player's ped, the vehicle and the radar, as the trace shows them.
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    TEST(GameWorld, TheRadarIsDrawnWhilePlayingAndTheStepsAreRecorded)
    {
        // The run starts in state 8. The single frame there draws no radar, the two frames after
        // the switch to 9 draw it, and the last frame, after the radar is set to null, draws
        // nothing again.
        const SimRun run(json{{"game_state", 8},
                              {"steps",
                               {{{"read_memory", {{"address", 0xC8D4C0}, {"length", 4}}}},
                                {{"vehicle", {{"position", {1.0, 2.0, 3.0}}, {"engine_on", true}}}},
                                {{"ped", {{"health", 80}, {"in_vehicle", true}}}},
                                {{"radar", {40, 300, 140, 310}}},
                                {{"frames", 1}},
                                {{"game_state", 9}},
                                {{"frames", 2}},
                                {{"radar", nullptr}},
                                {{"frames", 1}},
                                {{"vehicle", nullptr}},
                                {{"ped", nullptr}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        // The four bytes come back as hex in little-endian order, so the value 8 reads as
        // "08000000".
        EXPECT_EQ(run.Fields("memory", "bytes"), std::vector<json>{"08000000"}) << "the scenario's state, at start";
        // Only the step's change is recorded; the starting state 8 from the scenario gives no
        // game_state record.
        EXPECT_EQ(run.Fields("game_state", "state"), std::vector<json>{9});
        EXPECT_EQ(run.Fields("vehicle", "exists"), (std::vector<json>{true, false}));
        EXPECT_EQ(run.Fields("ped", "exists"), (std::vector<json>{true, false}));
        // Integer input comes back as floats, and the null step records null rather than dropping
        // the entry.
        EXPECT_EQ(run.Fields("radar", "rect"), (std::vector<json>{{40.0, 300.0, 140.0, 310.0}, nullptr}));
        // Drawn in the two frames while playing, recorded once per site.
        const std::vector<json> draws = run.Records("radar_draw");
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0]["site"], "0x58A823");
        // Both draws span 94 by 76. The first starts at x0 = 40 and ends at y0 = 300 (134 − 40,
        // 376 − 300); the second starts at x1 = 140 and ends at y1 = 310 (234 − 140, 386 − 310).
        EXPECT_EQ(draws[0]["rect"], (json{40.0, 376.0, 134.0, 300.0}));
        EXPECT_EQ(draws[1]["site"], "0x58AA25");
        EXPECT_EQ(draws[1]["rect"], (json{140.0, 386.0, 234.0, 310.0}));
        // The first draw must come after the switch to state 9 in the trace.
        EXPECT_GT(run.IndexOfFirst("radar_draw"), run.IndexOfFirst("game_state"));
    }

    TEST(GameWorld, ScenarioValuesOfTheWorldAreCheckedBeforeTheRun)
    {
        struct Case
        {
            json scenario;
            std::string error;
        };
        // Wraps one step of the given kind and value as a whole scenario, so each step error below
        // names step 0.
        const auto step = [](const char* kind, const json& value) { return json{{"steps", {{{kind, value}}}}}; };
        // Every value is checked before anything runs. 0x100000000 is one past the 32-bit range,
        // and 1e39 gets the same message as a string. A weapon needs its slot, and "ammo" inside
        // the weapon is reported as an unknown field of the ped.
        const Case cases[] = {
            {{{"game_state", -1}}, R"(bad scenario: "game_state" must be a number from 0 to 0xFFFFFFFF)"},
            {{{"game_state", "9"}}, R"(bad scenario: "game_state" must be a number from 0 to 0xFFFFFFFF)"},
            {step("game_state", 0x100000000), R"(bad scenario: step 0: "game_state" takes a game state from 0 to 0xFFFFFFFF)"},
            {step("ped", 5), R"(bad scenario: step 0: "ped" takes an object of fields, or null)"},
            {step("ped", {{"health", "full"}}), R"(bad scenario: step 0: "ped" field "health" must be a number)"},
            {step("ped", {{"armour", 1e39}}), R"(bad scenario: step 0: "ped" field "armour" must be a number)"},
            {step("ped", {{"swimming", 1}}), R"(bad scenario: step 0: "ped" field "swimming" must be true or false)"},
            {step("ped", {{"position", {1, 2}}}), R"(bad scenario: step 0: "ped" field "position" must be [x, y, z], three numbers)"},
            {step("ped", {{"weapon", {{"slot", 13}}}}), R"(bad scenario: step 0: "ped" field "weapon" must be an object with a "slot" from 0 to 12)"},
            {step("ped", {{"weapon", {{"type", 24}}}}), R"(bad scenario: step 0: "ped" field "weapon" must be an object with a "slot" from 0 to 12)"},
            {step("ped", {{"weapon", {{"slot", 2}, {"clip", -1}}}}), R"(bad scenario: step 0: "ped" field "clip" must be a number from 0 to 0xFFFFFFFF)"},
            {step("ped", {{"weapon", {{"slot", 2}, {"ammo", 1}}}}), R"(bad scenario: step 0: "ped" has the unknown field "ammo")"},
            {step("ped", {{"heath", 100}}), R"(bad scenario: step 0: "ped" has the unknown field "heath")"},
            {step("vehicle", json::array()), R"(bad scenario: step 0: "vehicle" takes an object of fields, or null)"},
            {step("vehicle", {{"speed", {1, 2, "3"}}}), R"(bad scenario: step 0: "vehicle" field "speed" must be [x, y, z], three numbers)"},
            {step("vehicle", {{"engine_on", "yes"}}), R"(bad scenario: step 0: "vehicle" field "engine_on" must be true or false)"},
            {step("radar", {1, 2, 3}), R"(bad scenario: step 0: "radar" takes [x0, y0, x1, y1], four numbers, or null)"},
            {step("radar", false), R"(bad scenario: step 0: "radar" takes [x0, y0, x1, y1], four numbers, or null)"},
        };
        for (const Case& c : cases)
        {
            // The dumped scenario is printed with a failure so the failing case can be told apart.
            EXPECT_EQ(ScenarioError(c.scenario), c.error) << c.scenario.dump();
        }
    }
}
