/*
 * Covers KeepaliveTimer, which keeps the schedule for a voice keepalive thread. Pass is called on
 * each 50 ms pass and answers Wait, SendKeepalive or Lost. The caller reports events back through
 * KeepaliveSent, DatagramSent, DatagramReceived and AnswerReceived. Restart begins a new session.
 * RunPasses drives the passes over simulated time and records when keepalives went out and when
 * the session was lost.
 */
#include "Client/Private/Voice/KeepaliveTimer.h"

#include <gtest/gtest.h>

namespace
{
    using namespace std::chrono_literals;
    using Step = KeepaliveTimer::Step;

    // Runs the keepalive thread's 50 ms passes from `from` to `to`, sending
    // whenever asked; answers the times keepalives went out, and when the
    // session was lost.
    struct Passes
    {
        std::vector<VoiceClock::duration> sent;
        std::optional<VoiceClock::duration> lost;
    };
    Passes RunPasses(KeepaliveTimer& timer, VoiceClock::time_point start, VoiceClock::duration until)
    {
        Passes passes;
        // t is an offset from start, and the loop stops at the first Lost so that nothing after
        // the loss is recorded.
        for (auto t = 0ms; t <= until && !passes.lost; t += 50ms)
        {
            switch (timer.Pass(start + t))
            {
            case Step::SendKeepalive:
                // The send is reported at the same instant the pass asked for it.
                timer.KeepaliveSent(start + t);
                passes.sent.push_back(t);
                break;
            case Step::Lost:
                passes.lost = t;
                break;
            case Step::Wait:
                break;
            }
        }
        return passes;
    }

    TEST(KeepaliveTimer, UnansweredKeepalivesRepeatEvery200msAndTheSixthMissEndsTheSession)
    {
        const auto start = VoiceClock::now();
        KeepaliveTimer timer;
        timer.Restart(start);
        const Passes passes = RunPasses(timer, start, 5s);
        // The first keepalive goes out 1000 ms after Restart, then one every 200 ms while none is
        // answered. After six sends, the next 200 ms step, at 2200 ms, reports the loss.
        EXPECT_EQ(passes.sent, (std::vector<VoiceClock::duration>{1000ms, 1200ms, 1400ms, 1600ms, 1800ms, 2000ms}));
        ASSERT_TRUE(passes.lost);
        EXPECT_EQ(*passes.lost, 2200ms);
        EXPECT_EQ(timer.Missed(), 6u);
    }

    TEST(KeepaliveTimer, AnIdleAnsweredSessionSendsAboutOnceASecond)
    {
        const auto start = VoiceClock::now();
        KeepaliveTimer timer;
        timer.Restart(start);
        std::vector<VoiceClock::duration> sent;
        for (auto t = 0ms; t <= 3500ms; t += 50ms)
        {
            if (timer.Pass(start + t) == Step::SendKeepalive)
            {
                timer.KeepaliveSent(start + t);
                sent.push_back(t);
                // The answer comes 50 ms later.
                timer.DatagramReceived(start + t + 50ms);
                timer.AnswerReceived();
            }
        }
        EXPECT_EQ(sent, (std::vector<VoiceClock::duration>{1000ms, 2050ms, 3100ms}));
        EXPECT_EQ(timer.Missed(), 0u);
        EXPECT_FALSE(timer.Pending());
    }

    TEST(KeepaliveTimer, TrafficEitherWayPutsTheKeepaliveOff)
    {
        const auto start = VoiceClock::now();
        KeepaliveTimer timer;
        timer.Restart(start);
        // Sending at 700 ms moves the next keepalive to 1700 ms, and receiving at 900 ms moves it
        // to 1900 ms, so the latest traffic in either direction counts.
        timer.DatagramSent(start + 700ms);
        timer.AnswerReceived(); // reschedules from the latest traffic
        EXPECT_EQ(timer.NextKeepalive(), start + 1700ms);
        timer.DatagramReceived(start + 900ms);
        timer.AnswerReceived();
        EXPECT_EQ(timer.NextKeepalive(), start + 1900ms);
    }

    TEST(KeepaliveTimer, ANewSessionForgetsTheMissesOfTheLastOne)
    {
        const auto start = VoiceClock::now();
        KeepaliveTimer timer;
        timer.Restart(start);
        ASSERT_TRUE(RunPasses(timer, start, 5s).lost);

        const auto later = start + 10s;
        // Restart clears the misses of the lost session. Within 2 s, the sends at 1000 to 2000 ms
        // are not yet followed by the 2200 ms pass that would declare a loss.
        timer.Restart(later);
        EXPECT_EQ(timer.Missed(), 0u);
        const Passes passes = RunPasses(timer, later, 2s);
        EXPECT_EQ(passes.sent.front(), 1000ms);
        EXPECT_FALSE(passes.lost) << "one miss is not six";
    }
}
