/*
 * Checks the simulated game radar. FakeRadar installs code whose two call sites draw a sprite
 * rectangle. Each DrawInFrame traces a radar_draw record for a site only when that site's
 * rectangle changed and the game state reads playing. The second test rewrites both call sites to
 * reach Replacement, which records two floats of each rectangle and forwards to the original draw;
 * the trace stays the same. seen and original are shared between Replacement and the tests, and
 * SetUp clears seen and sets the state to playing.
 */
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/FakeRadar.h"
#include "Shared/Public/MemoryPatch.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using nlohmann::json;
    using host::sim::FakeRadar;
    using SpriteDraw = decltype(game::sites::kRadarDraw1)::Sig;

    // The first and fourth floats of a rectangle.
    struct SeenCall
    {
        float first;
        float fourth;
    };

    // Filled by Replacement in call order and cleared in SetUp.
    std::vector<SeenCall> seen;
    // Must hold the sites' original call target before they are patched, since Replacement
    // forwards to it.
    GameAddress original = 0;

    // What the client puts over the radar's calls: it reads the rectangle's
    // first and fourth floats and calls the original with the same arguments.
    void VLM_THISCALL Replacement(GameAddress sprite, GameAddress rectangle, GameAddress colour)
    {
        // The first float is at offset 0 and the fourth at offset 12.
        seen.push_back({host::memory::Read<float>(rectangle), host::memory::Read<float>(rectangle + 12)});
        // Forwards the same three arguments to the saved target, using the sprite draw's
        // signature.
        host::code::Call<SpriteDraw>(original, sprite, rectangle, colour);
    }

    // The game's radar with a trace of its own, the game playing.
    class SimRadar : public testing::Test
    {
    protected:
        void SetUp() override
        {
            host::sim::MapGameMemory();
            FakeRadar::Instance().Install();
            game::data::kGameState.Write(game::data::kGameStatePlaying);
            host::sim::trace::Open(dir_.Path() / "trace.jsonl");
            seen.clear();
        }

        void TearDown() override
        {
            host::sim::trace::Close();
        }

        // Every record the radar wrote.
        std::vector<json> Draws() const
        {
            return host::sim::ReadTrace(dir_.Path() / "trace.jsonl");
        }

        TempDir dir_;
    };

    // Builds the radar_draw record expected for one site and rectangle.
    json Draw(const char* site, std::vector<float> rect)
    {
        return {{"type", "radar_draw"}, {"site", site}, {"rect", rect}};
    }

    TEST_F(SimRadar, TheSpriteDrawingRecordsEachSitesRectangleWhenItChanges)
    {
        FakeRadar::Instance().DrawInFrame();
        EXPECT_TRUE(Draws().empty()) << "no rectangle, no radar";

        FakeRadar::Instance().SetCorners(FakeRadar::Corners{40.0f, 300.0f, 140.0f, 310.0f});
        FakeRadar::Instance().DrawInFrame();
        FakeRadar::Instance().DrawInFrame();
        FakeRadar::Instance().SetCorners(FakeRadar::Corners{40.0f, 300.0f, 150.0f, 310.0f});
        FakeRadar::Instance().DrawInFrame();
        // Only while the game is playing.
        game::data::kGameState.Write(8);
        FakeRadar::Instance().SetCorners(FakeRadar::Corners{1.0f, 2.0f, 3.0f, 4.0f});
        FakeRadar::Instance().DrawInFrame();
        game::data::kGameState.Write(game::data::kGameStatePlaying);
        FakeRadar::Instance().SetCorners(std::nullopt);
        FakeRadar::Instance().DrawInFrame();

        // Corners {40, 300, 140, 310} give the first site the pair (40, 300) and the second site
        // (140, 310). Each pair (x, y) is recorded as {x, y + 76, x + 94, y}, e.g. {40, 376, 134,
        // 300}. The repeated frame adds nothing, and the third frame changes only the second pair.
        // The non-playing frame and the frame with no corners add no records.
        EXPECT_EQ(Draws(), (std::vector<json>{Draw("0x58A823", {40.0f, 376.0f, 134.0f, 300.0f}),
                                              Draw("0x58AA25", {140.0f, 386.0f, 234.0f, 310.0f}),
                                              Draw("0x58AA25", {150.0f, 386.0f, 244.0f, 310.0f})}));
    }

    TEST_F(SimRadar, TheSitesReachAReplacementWrittenOverThem)
    {
        // Both sites must call FakeRadar::kSpriteDraw before patching, and that target is kept in
        // original for Replacement.
        original = *patch::ReadCallTarget(game::sites::kRadarDraw1.address);
        ASSERT_EQ(original, FakeRadar::kSpriteDraw);
        ASSERT_EQ(patch::ReadCallTarget(game::sites::kRadarDraw2.address), original);
        for (const auto& site : {game::sites::kRadarDraw1, game::sites::kRadarDraw2})
        {
            ASSERT_TRUE(patch::WriteCall(site, &Replacement));
        }

        FakeRadar::Instance().SetCorners(FakeRadar::Corners{12.5f, 330.0f, 20.0f, 340.0f});
        FakeRadar::Instance().DrawInFrame();

        // Each site reaches Replacement once, first with the pair (12.5, 330), then with (20,
        // 340).
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_FLOAT_EQ(seen[0].first, 12.5f);
        EXPECT_FLOAT_EQ(seen[0].fourth, 330.0f);
        EXPECT_FLOAT_EQ(seen[1].first, 20.0f);
        EXPECT_FLOAT_EQ(seen[1].fourth, 340.0f);
        // The original, called through the replacement, still knows the site.
        EXPECT_EQ(Draws(), (std::vector<json>{Draw("0x58A823", {12.5f, 406.0f, 106.5f, 330.0f}),
                                              Draw("0x58AA25", {20.0f, 416.0f, 114.0f, 340.0f})}));
    }
}
