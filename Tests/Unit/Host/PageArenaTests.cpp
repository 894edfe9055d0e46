/*
 * Tests PageArena, which hands out runs of pages from one fixed range. Take returns the lowest
 * free start that fits the requested size, or nothing. Give takes a run back by its start address
 * and returns the run's size. LargestFree reports the biggest free run. The tests work over four
 * or five pages of 0x1000 bytes from 0x20000000 and trace the free map by hand. They check
 * first-fit placement, reuse after many rounds, merging with free neighbours, and refusal of
 * addresses that do not start a run in use.
 */
#include "Host/Sim/World/PageArena.h"

#include <gtest/gtest.h>

namespace
{
    using host::sim::PageArena;

    constexpr GameAddress kBase = 0x20000000;
    constexpr std::uint32_t kPage = 0x1000;

    TEST(PageArena, TakesTheLowestRunThatFitsUntilNoneDoes)
    {
        PageArena arena(kBase, 4 * kPage);
        EXPECT_EQ(arena.Take(kPage), kBase);
        EXPECT_EQ(arena.Take(2 * kPage), kBase + kPage);
        // After one page and then two are taken, only the fourth page is free, so a two-page
        // request fails.
        EXPECT_EQ(arena.Take(2 * kPage), std::nullopt);
        EXPECT_EQ(arena.Take(kPage), kBase + 3 * kPage);
        EXPECT_EQ(arena.Take(kPage), std::nullopt);
        // A zero-size request is refused rather than returning an empty run.
        EXPECT_EQ(arena.Take(0), std::nullopt);
        EXPECT_EQ(arena.LargestFree(), 0u);
    }

    TEST(PageArena, FreedRunsAreTakenAgain)
    {
        PageArena arena(kBase, 4 * kPage);
        // A thousand take-and-give rounds all land at the base, so each given-back run is entirely
        // free again and nothing leaks across rounds.
        for (int i = 0; i < 1000; ++i)
        {
            const std::optional<GameAddress> run = arena.Take(3 * kPage);
            ASSERT_EQ(run, kBase) << "round " << i;
            EXPECT_EQ(arena.Give(*run), 3 * kPage);
        }
        EXPECT_EQ(arena.LargestFree(), 4 * kPage);
    }

    TEST(PageArena, FreedRunsMergeWithFreeNeighboursOnBothSides)
    {
        PageArena arena(kBase, 5 * kPage);
        const GameAddress a = *arena.Take(kPage);
        const GameAddress b = *arena.Take(kPage);
        const GameAddress c = *arena.Take(kPage);
        const GameAddress d = *arena.Take(kPage);
        EXPECT_TRUE(arena.Give(a));
        EXPECT_TRUE(arena.Give(c));
        // a and c are free but apart: two pages fit only after the end.
        EXPECT_EQ(arena.LargestFree(), kPage);
        EXPECT_TRUE(arena.Give(b)); // joins a, b and c
        EXPECT_EQ(arena.LargestFree(), 3 * kPage);
        EXPECT_TRUE(arena.Give(d)); // and the free tail after d
        EXPECT_EQ(arena.LargestFree(), 5 * kPage);
        EXPECT_EQ(arena.Take(5 * kPage), kBase);
    }

    TEST(PageArena, GivingBackWhatIsNotInUseChangesNothing)
    {
        PageArena arena(kBase, 2 * kPage);
        const GameAddress a = *arena.Take(2 * kPage);
        EXPECT_EQ(arena.Give(a + kPage), std::nullopt); // inside a run, not its start
        EXPECT_EQ(arena.Give(0x1234), std::nullopt);
        EXPECT_EQ(arena.Give(a), 2 * kPage);
        EXPECT_EQ(arena.Give(a), std::nullopt); // twice
        EXPECT_EQ(arena.LargestFree(), 2 * kPage);
    }
}
