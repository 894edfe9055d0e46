/*
 * Drives the simulator through scripted steps and checks the records each step leaves behind. The
 * virtual clock must advance only by whole frames, and a memory read must report either its bytes
 * or the first address it could not read, without ending the run. Each test builds a SimRun from a
 * JSON step list, then filters the run's records by type and compares them with exact expected
 * values.
 */
#include "Host/Sim/World/Process.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

namespace
{
    using nlohmann::json;

    // Collects the "ms" field of every "clock" record in the order the run wrote them, so there is
    // one entry per clock step.
    std::vector<std::uint32_t> ClockReadings(const SimRun& run)
    {
        std::vector<std::uint32_t> readings;
        for (const json& record : run.Records("clock"))
        {
            readings.push_back(record["ms"]);
        }
        return readings;
    }

    TEST(SimulatorSteps, TheVirtualClockMovesWithFramesAndNotWithRealWaits)
    {
        // With a frame of F ms and a first reading c, three frames give c+3F. The real 20 ms wait
        // leaves the clock at c+3F, and one more frame gives c+4F.
        const SimRun run(json{{"steps",
                               {{{"clock", true}},
                                {{"frames", 3}},
                                {{"clock", true}},
                                {{"wait_ms", 20}},
                                {{"clock", true}},
                                {{"frames", 1}},
                                {{"clock", true}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<std::uint32_t> clock = ClockReadings(run);
        // Four clock steps must yield exactly four readings; ASSERT stops the test before a
        // shorter vector is indexed.
        ASSERT_EQ(clock.size(), 4u);
        constexpr std::uint32_t kFrame = host::sim::Process::kFrameTimeMs;
        EXPECT_GE(clock[0], host::sim::Process::kClockStartMs);
        EXPECT_EQ(clock, (std::vector<std::uint32_t>{clock[0], clock[0] + 3 * kFrame, clock[0] + 3 * kFrame,
                                                      clock[0] + 4 * kFrame}));
    }

    TEST(SimulatorSteps, ReadMemoryRecordsTheBytesOrWhereTheyStopBeingReadable)
    {
        const SimRun run(json{{"steps",
                               {{{"menu", true}},
                                {{"read_memory", {{"address", 0xBA6748 + 0x5C}, {"length", 1}}}},
                                {{"read_memory", {{"address", 0x10000000}, {"length", 2}}}},
                                {{"wait_ms", 1}},
                                {{"read_memory", {{"address", 0x10}, {"length", 4}}}},
                                {{"read_memory", {{"address", 0x15FFFFE}, {"length", 4}}}},
                                {{"frames", 1}}}}});
        // Reading what is not there ends nothing: the run goes on.
        EXPECT_EQ(run.ExitCode(), 0);
        EXPECT_EQ(run.Records("frames").size(), 1u);
        // The first request is stored as the sum 0xBA6748 + 0x5C = 0xBA67A4. An unreadable record
        // holds the first address that failed: nothing at 0x10 can be read, while from 0x15FFFFE
        // two bytes succeed and the read stops at 0x1600000.
        const std::vector<json> expected = {
            {{"type", "memory"}, {"address", 0xBA67A4}, {"length", 1}, {"bytes", "01"}},
            {{"type", "memory"}, {"address", 0x10000000}, {"length", 2}, {"bytes", "4d5a"}}, // "MZ"
            {{"type", "memory"}, {"address", 0x10}, {"length", 4}, {"unreadable", 0x10}},
            // The game image ends at 0x1600000.
            {{"type", "memory"}, {"address", 0x15FFFFE}, {"length", 4}, {"unreadable", 0x1600000}},
        };
        EXPECT_EQ(run.Records("memory"), expected);
        EXPECT_TRUE(run.Records("unhandled_exception").empty());
        EXPECT_EQ(run.Fields("menu", "open"), std::vector<json>{true}) << "one record per step";
    }
}
