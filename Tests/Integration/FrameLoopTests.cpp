/*
 * Checks the order in which the game-thread loop emits update events and SA:MP readiness and runs
 * posted tasks, using the trace that trace_events turns on. Events flattens the trace into event
 * names, the readiness log line and task log lines, and each test compares that list with an exact
 * expected sequence.
 */
#include "Support/SimRun.h"

#include <gtest/gtest.h>

namespace
{
    using nlohmann::json;

    // Events in delivery order, as the trace recorded them. The browser
    // engine's readiness arrives on its own thread whenever the engine is up,
    // so it has no place in the game thread's order.
    std::vector<std::string> Events(const SimRun& run)
    {
        std::vector<std::string> events;
        // The whole trace is walked in recorded order, so the list keeps the order of delivery.
        for (const json& record : run.Result().trace)
        {
            if (record["type"] == "event" && record["event"] != "struct events::game::winmain" &&
                record["event"] != "struct events::cef::ready")
            {
                events.push_back(record["event"]);
            }
            else if (record["type"] == "log" && record["text"] == "SAMP is ready")
            {
                // The "log:" prefix keeps this log line apart from an event name.
                events.push_back("log:SAMP is ready");
            }
            else if (record["type"] == "log" && record["level"] == "Info" && record["text"].get<std::string>().rfind("task ", 0) == 0)
            {
                events.push_back(record["text"]);
            }
        }
        return events;
    }

    TEST(FrameLoop, SampReadyIsEmittedOnceEvenIfTheNetGameGoesAway)
    {
        // Four frames, with the net game toggled between them.
        const SimRun run(json{{"trace_events", true},
                              {"steps",
                               {{{"frames", 1}},
                                {{"net_game", true}},
                                {{"frames", 1}},
                                {{"net_game", false}},
                                {{"frames", 1}},
                                {{"net_game", true}},
                                {{"frames", 1}}}}});
        // The readiness log and event come once, before the second frame's update. Losing the net
        // game and getting it back later adds nothing.
        const std::vector<std::string> expected = {
            "struct events::game::update",
            "log:SAMP is ready",
            "struct events::samp::ready",
            "struct events::game::update",
            "struct events::game::update",
            "struct events::game::update",
        };
        EXPECT_EQ(Events(run), expected);
    }

    TEST(FrameLoop, TasksRunBeforeUpdateAndTasksPostedByTasksWaitForTheNextFrame)
    {
        const SimRun run(json{{"trace_events", true},
                              {"steps",
                               {{{"net_game", true}},
                                {{"post_task", {{"text", "task one"}, {"posts", "task two"}}}},
                                {{"post_task", "task three"}},
                                {{"frames", 1}},
                                {{"frames", 1}},
                                {{"frames", 1}}}}});
        // Tasks posted before the first frame run before that frame's update. Task two, posted by
        // task one while it runs, waits until the second frame and still runs before that frame's
        // update.
        const std::vector<std::string> expected = {
            "log:SAMP is ready",
            "struct events::samp::ready",
            "task one",
            "task three",
            "struct events::game::update",
            "task two",
            "struct events::game::update",
            "struct events::game::update",
        };
        EXPECT_EQ(Events(run), expected);
    }

    TEST(FrameLoop, FramesBeforeTheWindowStillEmitUpdates)
    {
        // With no window, each of the three frames still emits exactly one update.
        const SimRun run(json{{"trace_events", true}, {"create_window", false}, {"steps", {{{"frames", 3}}}}});
        EXPECT_EQ(Events(run), std::vector<std::string>(3, "struct events::game::update"));
    }
}
