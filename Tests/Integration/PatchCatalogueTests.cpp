// What the patches manager leaves in the game's and SA:MP's code, read back
// from a simulated run with read_memory and compared with the bytes written
// out here, for both SA:MP builds; and what the patched code then does.
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    constexpr std::uint32_t kSampBase = 0x10000000;

    std::string Le32(std::uint32_t value)
    {
        char text[9];
        std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", value & 0xFF, (value >> 8) & 0xFF,
                      (value >> 16) & 0xFF, value >> 24);
        return text;
    }

    std::uint32_t FromLe32(const std::string& hex)
    {
        return static_cast<std::uint32_t>(std::stoul(hex.substr(6, 2) + hex.substr(4, 2) + hex.substr(2, 2) +
                                                     hex.substr(0, 2),
                                                 nullptr, 16));
    }

    std::string Repeat(const std::string& bytes, int times)
    {
        std::string all;
        for (int i = 0; i < times; ++i)
        {
            all += bytes;
        }
        return all;
    }

    // A place and the bytes it must hold after the patches, with the
    // streaming table's and the kill registry's addresses still to be filled
    // in (they are the client's).
    struct Expected
    {
        std::uint32_t address;
        std::uint32_t length;
    };

    // Places whose 32-bit operand names the client's streaming-file table, by
    // the offset into it.
    const std::map<std::uint32_t, std::vector<std::uint32_t>> kStreamingOperands = {
        {0, {0x1567B94, 0x1567BBA, 0x5B82F1, 0x5B82FD, 0x4083E9, 0x40840B, 0x40843B, 0x408479}},
        {40, {0x1567BE3, 0x408461, 0x4084A8}},
        {44,
         {0x1567BD6, 0x15663E7, 0x4083C1, 0x40845B, 0x4084A2, 0x1560E68, 0x408FDC, 0x409D5A, 0x40CC54, 0x40CCC7,
          0x40757F}},
        {576, {0x1567BA2, 0x5B8303, 0x4083FA, 0x40841A}},
        {620, {0x4083DE}},
    };
    const std::vector<std::uint32_t> kKillTableOperands = {0x1564C2F, 0x43DF5F, 0x43DE70, 0x1561637};

    // Fixed bytes, the same in both builds.
    const std::map<std::uint32_t, std::string> kGameBytes = {
        {0x156163C, Le32(14049)},
        {0x746225, "eb"},
        {0x5893B0, "c3"},
        {0x58D9A0, "c3"},
        {0x58D7D0, "c3"},
        {0x5890A0, "c3"},
        {0x589190, "c3"},
        {0x589270, "c3"},
        {0x58F607, "9090909090"},
        {0x74754A, "b800090000"},
        // The user-files folder's text: six words.
        {0x74503A, Le32(6)},
        // The window's creation: a call (its target is the client's) and a
        // no-operation after it where the call through the import was six
        // bytes long.
        {0x7455DA, "90"},
    };

    // samp.dll's bytes by build, at offsets from its base.
    const std::map<std::uint32_t, std::string> kSampBytes[2] = {
        {
            {0xA52B0, "c3"},
            {0x5F06C, "eb"},
            {0x2509C8, "909090909090"},
            {0x246915, "909090909090"},
            {0xB2467, "9090"},
            {0x5DB2B, "9090909090"},
            {0x5E1F0, "9090909090"},
            {0x5D431, Repeat("90", 18)},
            {0x9D9D1, "8b"},
        },
        {
            {0xAA130, "c3"},
            {0x6240C, "eb"},
            {0xE407, "909090909090"},
            {0xE412, "909090909090"},
            {0xB8127, "9090"},
            {0x60ECB, "9090909090"},
            {0x61590, "9090909090"},
            {0x607C9, Repeat("90", 18)},
            {0xA1F60, "15ff5150"},
        },
    };

    json Read(std::uint32_t address, std::uint32_t length)
    {
        return {{"read_memory", {{"address", address}, {"length", length}}}};
    }

    class PatchCatalogue : public testing::TestWithParam<int>
    {
    protected:
        static const char* BuildName(int build)
        {
            return build == 0 ? "0.3.7" : "0.3.7-R3-1";
        }
    };

    TEST_P(PatchCatalogue, EveryPlaceHoldsItsBytes)
    {
        const int build = GetParam();
        std::vector<json> steps;
        std::vector<std::pair<std::uint32_t, std::string>> fixed;
        for (const auto& [address, bytes] : kGameBytes)
        {
            fixed.emplace_back(address, bytes);
        }
        for (const auto& [offset, bytes] : kSampBytes[build])
        {
            fixed.emplace_back(kSampBase + offset, bytes);
        }
        for (const auto& [address, bytes] : fixed)
        {
            steps.push_back(Read(address, static_cast<std::uint32_t>(bytes.size() / 2)));
        }
        for (const auto& [offset, operands] : kStreamingOperands)
        {
            for (const std::uint32_t operand : operands)
            {
                steps.push_back(Read(operand, 4));
            }
        }
        for (const std::uint32_t operand : kKillTableOperands)
        {
            steps.push_back(Read(operand, 4));
        }
        steps.push_back(Read(0x7455D5, 1));
        const SimRun run(json{{"samp_build", BuildName(build)}, {"steps", steps}});
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> memory = run.Records("memory");
        ASSERT_EQ(memory.size(), steps.size());

        std::size_t next = 0;
        for (const auto& [address, bytes] : fixed)
        {
            EXPECT_EQ(memory[next]["address"], address);
            EXPECT_EQ(memory[next]["bytes"], bytes) << std::hex << "at 0x" << address;
            ++next;
        }
        // Every operand of the streaming table names the same table, at its
        // offset; it is not the game's own (0x8E4098).
        const std::uint32_t table = FromLe32(memory[next]["bytes"]);
        EXPECT_NE(table, 0x8E4098u);
        EXPECT_NE(table, 0u);
        for (const auto& [offset, operands] : kStreamingOperands)
        {
            for (const std::uint32_t operand : operands)
            {
                EXPECT_EQ(memory[next]["bytes"], Le32(table + offset)) << std::hex << "at 0x" << operand;
                ++next;
            }
        }
        const std::uint32_t kills = FromLe32(memory[next]["bytes"]);
        EXPECT_NE(kills, 0x969A50u);
        for (const std::uint32_t operand : kKillTableOperands)
        {
            EXPECT_EQ(memory[next]["bytes"], Le32(kills)) << std::hex << "at 0x" << operand;
            ++next;
        }
        EXPECT_EQ(memory[next]["bytes"], "e8") << "the window is created through a call of the client";
    }

    INSTANTIATE_TEST_SUITE_P(Builds, PatchCatalogue, testing::Values(0, 1),
                             [](const testing::TestParamInfo<int>& info) { return info.param == 0 ? "R1" : "R3"; });

    TEST(PatchedGame, KillsAreCountedForEveryModelAndSummedPerPlayer)
    {
        // Model 14000 lies far past the game's own 800 rows.
        const SimRun run(json{{"steps",
                               {{{"register_kill", {{"model", 14000}, {"player", 1}}}},
                                {{"register_kill", {{"model", 14000}, {"player", 1}}}},
                                {{"register_kill", {{"model", 400}, {"player", 0}}}},
                                {{"register_kill", {{"model", 14048}, {"player", 1}}}},
                                {{"kills", {{"player", 0}}}},
                                {{"kills", {{"player", 1}}}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_EQ(run.Fields("kills", "total"), (std::vector<json>{1, 3}));
    }

    TEST(PatchedGame, ATrackFileEndsWithALineFeedAfterWhatWasRead)
    {
        const SimRun run(json{{"steps",
                               {{{"read_track_file", {{"text", "1 2 3\n4 5 6"}}}},
                                {{"read_track_file", {{"text", ""}}}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> reads = run.Records("track_file");
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[0]["read"], 11);
        EXPECT_EQ(reads[0]["bytes"], "3120322033" "0a" "3420352036" "0a");
        EXPECT_EQ(reads[1]["read"], 0);
        EXPECT_EQ(reads[1]["bytes"], "0a");
    }

    TEST(PatchedGame, EcxZeroBecomesOneAtItsHookPoint)
    {
        const SimRun run(json{{"steps",
                               {{{"hook_point", {{"address", 0x4F02D3}, {"registers", {{"ecx", 0}, {"eax", 7}}}}}},
                                {{"hook_point", {{"address", 0x4F02D3}, {"registers", {{"ecx", 5}}}}}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> points = run.Records("hook_point");
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0]["registers"]["ecx"], 1);
        EXPECT_EQ(points[0]["registers"]["eax"], 7);
        EXPECT_EQ(points[1]["registers"]["ecx"], 5);
    }

    TEST(PatchedGame, VehicleModelInfosMadeAfterThePatchHaveTheirBytesCleared)
    {
        // The vehicle store's first 212 objects were made before the client
        // started; growing it makes new ones through the patched call.
        const SimRun run(json{{"steps",
                               {{{"add_models", {{"store", "VehicleModelsStore"}, {"count", 300}}}},
                                {{"model_info", 411}},
                                {{"model_info", 0}},
                                {{"model_info", 299}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> infos = run.Records("model_info");
        ASSERT_EQ(infos.size(), 3u);
        EXPECT_EQ(infos[0]["unset_bytes"], 128) << "made when the game started";
        EXPECT_EQ(infos[1]["unset_bytes"], 128) << "made when the game started, moved when the store grew";
        EXPECT_EQ(infos[2]["unset_bytes"], 0) << "made after the store grew";
    }
}
