// The game's vehicle handling in a simulated run: its file read while the
// game starts, and its questions by handling name and id answered in the
// file's order.
#include "Support/SimRun.h"

#include <gtest/gtest.h>

namespace
{
    using nlohmann::json;

    TEST(Handling, TheGamesQuestionsFollowItsHandlingFile)
    {
        const SimRun run(json{{"steps",
                               {{{"handling_id", {{"name", "LANDSTAL"}}}},
                                {{"handling_id", {{"name", "RCBANDIT"}}}},
                                {{"handling_id", {{"name", "NOSUCHCAR"}}}},
                                {{"drive_type", {{"id", 0}}}},
                                {{"drive_type", {{"id", 2}}}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_EQ(run.Fields("handling_file", "lines"), std::vector<json>{10});
        EXPECT_EQ(run.Fields("handling_id", "id"), (std::vector<json>{0, 6, -1}));
        const std::vector<json> drives = run.Records("drive_type");
        ASSERT_EQ(drives.size(), 2u);
        // LANDSTAL drives all four wheels, COPCARLA the rear ones.
        EXPECT_EQ(drives[0], (json{{"type", "drive_type"}, {"id", 0}, {"front", true}, {"rear", true}}));
        EXPECT_EQ(drives[1], (json{{"type", "drive_type"}, {"id", 2}, {"front", false}, {"rear", true}}));
    }

    TEST(Handling, StepsRefuseWhatTheyCannotTake)
    {
        struct Case
        {
            json step;
            const char* error;
        };
        const Case cases[] = {
            {{{"handling_id", "LANDSTAL"}}, R"("handling_id" is missing a field)"},
            {{{"handling_id", {{"name", "A"}, {"id", 1}}}}, R"("handling_id" has the unknown field "id")"},
            {{{"drive_type", {{"id", 70000}}}}, R"("drive_type" takes an "id" from 0 to 65535)"},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(ScenarioError(json{{"steps", {c.step}}}), std::string("bad scenario: step 0: ") + c.error)
                << c.step.dump();
        }
    }
}
