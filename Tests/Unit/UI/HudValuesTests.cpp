/*
 * Checks two HUD helpers: how a speedometer setting becomes a style number, and how stamina
 * becomes a percentage.
 */
#include "Client/Private/UI/HUD.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    TEST(HudValuesTest, TheSpeedometerStyleIsClampedAsAnUnsignedNumber)
    {
        // Settings 1 to 3 pass through and 0 becomes 1. Anything above 3 becomes 3, including
        // negatives, which wrap to large unsigned values.
        const std::pair<std::int32_t, std::uint32_t> cases[] = {
            {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {100, 3}, {-1, 3}, {std::numeric_limits<std::int32_t>::min(), 3},
        };
        for (const auto& [setting, style] : cases)
        {
            EXPECT_EQ(HUD::ClampSpeedometerType(setting), style) << setting;
        }
    }

    TEST(HudValuesTest, StaminaIsWhatIsLeftAgainstTheMost)
    {
        struct Case
        {
            float left;
            float most;
            float percent;
        };
        // Below 0 the percent is held at 0. A most of 0 does not divide by zero: 0.5 gives 50.
        const Case cases[] = {
            {75.0f, 150.0f, 50.0f}, {150.0f, 150.0f, 100.0f}, {-10.0f, 150.0f, 0.0f},
            {0.5f, 0.0f, 50.0f},    {0.0f, 0.0f, 0.0f},       {25.0f, 50.0f, 50.0f},
        };
        for (const Case& c : cases)
        {
            EXPECT_FLOAT_EQ(HUD::StaminaPercent(c.left, c.most), c.percent) << c.left << " / " << c.most;
        }
    }
}
