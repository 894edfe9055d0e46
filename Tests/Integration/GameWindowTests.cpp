/*
 * Plays window messages into the simulated game and checks, through the samp_wndproc and frames
 * records and the exit code, which messages are passed on to SA:MP's window procedure and which
 * end the game. A close message, or Alt+F4 released while the window is in the foreground, stops
 * the run before any later frame step, so those runs record neither frames nor passed-on messages.
 */
#include "Support/SimRun.h"

#include <gtest/gtest.h>

namespace
{
    using nlohmann::json;

    constexpr int kWmActivate = 0x06;
    constexpr int kWmClose = 0x10;
    constexpr int kWmSysKeyUp = 0x105;
    constexpr int kVkF4 = 0x73;

    // Builds one scenario step holding a window message; lparam is always 0, and wparam defaults
    // to 0 for messages that carry nothing.
    json Message(int msg, int wparam = 0)
    {
        return {{"message", {{"msg", msg}, {"wparam", wparam}, {"lparam", 0}}}};
    }

    TEST(GameWindow, OtherMessagesReachSamp)
    {
        const SimRun run(json{{"steps", {Message(kWmActivate, 1), Message(0x100, 0x41), {{"frames", 1}}}}});
        const std::vector<json> seen = run.Records("samp_wndproc");
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0]["msg"], kWmActivate);
        EXPECT_EQ(seen[1]["msg"], 0x100);
        EXPECT_EQ(seen[1]["wparam"], 0x41);
        EXPECT_EQ(run.ExitCode(), 0);
    }

    TEST(GameWindow, CloseEndsTheGameWithCodeZero)
    {
        const SimRun run(json{{"steps", {Message(kWmClose), {{"frames", 1}}}}});
        EXPECT_EQ(run.ExitCode(), 0);
        EXPECT_TRUE(run.Records("samp_wndproc").empty());
        EXPECT_TRUE(run.Records("frames").empty());
        EXPECT_TRUE(run.HasLog("Terminating singleton class EventsManager"));
    }

    TEST(GameWindow, AltF4OnlyEndsTheGameWhenItIsInTheForeground)
    {
        // With the window in the background the Alt+F4 release is handed to SA:MP like any other
        // message, and the frame step after it still runs.
        const SimRun background(json{{"steps", {{{"foreground", false}}, Message(kWmSysKeyUp, kVkF4), {{"frames", 1}}}}});
        EXPECT_EQ(background.Records("samp_wndproc").size(), 1u);
        EXPECT_EQ(background.Records("frames").size(), 1u);

        const SimRun foreground(json{{"steps", {{{"foreground", false}}, {{"foreground", true}},
                                                Message(kWmSysKeyUp, kVkF4), {{"frames", 1}}}}});
        EXPECT_EQ(foreground.ExitCode(), 0);
        EXPECT_TRUE(foreground.Records("samp_wndproc").empty());
        EXPECT_TRUE(foreground.Records("frames").empty());

        // Another key released with Alt is just passed on.
        const SimRun otherKey(json{{"steps", {Message(kWmSysKeyUp, 0x72), {{"frames", 1}}}}});
        EXPECT_EQ(otherKey.Records("samp_wndproc").size(), 1u);
    }
}
