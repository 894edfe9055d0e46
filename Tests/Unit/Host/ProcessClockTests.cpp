/*
 * Checks the simulated process clock: it starts at kClockStartMs, each AdvanceFrame adds
 * kFrameTimeMs and Yield adds one millisecond, so two frames and a yield give start + 2 × frame +
 * 1.
 */
#include "Host/Sim/World/Process.h"

#include <gtest/gtest.h>

namespace
{
    using host::sim::Process;

    TEST(ProcessClock, FramesMoveItByTheFrameTimeAndYieldsByOneMillisecond)
    {
        Process process;
        EXPECT_EQ(process.NowMs(), Process::kClockStartMs);
        process.AdvanceFrame();
        process.AdvanceFrame();
        EXPECT_EQ(process.NowMs(), Process::kClockStartMs + 2 * Process::kFrameTimeMs);
        process.Yield();
        EXPECT_EQ(process.NowMs(), Process::kClockStartMs + 2 * Process::kFrameTimeMs + 1);
    }
}
