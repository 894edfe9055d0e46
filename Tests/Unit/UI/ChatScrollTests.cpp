/*
 * Drives ChatScroll, which picks the chat view's scroll offset each frame. Each frame calls Next
 * with the offset, line step, line count, bottom and frame time, and uses any offset it returns.
 * It then calls Settle with where the view ended up. Step queues page moves counted in lines, and
 * JumpToBottom cancels them. The tests check that a view at the bottom follows new lines, that
 * steps glide to a whole line between 0 and the bottom, the glide speed, and the jump.
 */
#include "Client/Private/UI/Chat/ChatScroll.h"

#include <gtest/gtest.h>

namespace
{
    constexpr float kStep = 23.0f;       // a 20-pixel line and the 3-pixel gap
    constexpr std::size_t kLines = 40;
    constexpr float kBottom = 30 * kStep; // ten lines in view
    constexpr float kFrame = 0.016f;

    // Runs frames until the glide ends, the view settling where it is put.
    float Glide(ChatScroll& scroll, float offset, int* frames = nullptr)
    {
        int count = 0;
        do
        {
            if (const auto next = scroll.Next(offset, kStep, kLines, kBottom, kFrame))
            {
                offset = *next;
            }
            scroll.Settle(offset, kBottom);
            ++count;
        } while (scroll.Animating() && count < 1000);
        if (frames != nullptr)
        {
            *frames = count;
        }
        return offset;
    }

    TEST(ChatScroll, AViewAtTheBottomStaysThereAsLinesArrive)
    {
        ChatScroll scroll;
        // With nothing settled yet, the view is sent to the bottom.
        EXPECT_EQ(scroll.Next(0.0f, kStep, kLines, kBottom, kFrame), kBottom);
        scroll.Settle(kBottom, kBottom);
        // Once settled at the bottom, a bottom one line lower pulls the view along with it.
        EXPECT_EQ(scroll.Next(kBottom, kStep, kLines + 1, kBottom + kStep, kFrame), kBottom + kStep);
    }

    TEST(ChatScroll, PageStepsGlideToTheLineTheyName)
    {
        struct Case
        {
            const char* name;
            float from;
            std::vector<int> steps;
            float to;
        };
        const Case cases[] = {
            {"eight up from the bottom", kBottom, {-8}, 22 * kStep},
            {"two page ups wait and add up", kBottom, {-8, -8}, 14 * kStep},
            {"ten down from line 14", 14 * kStep, {10}, 24 * kStep},
            {"down past the end stops at the bottom", 25 * kStep, {10}, kBottom},
            {"up past the top stops at line 0", 3 * kStep, {-8}, 0.0f},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            ChatScroll scroll;
            scroll.Settle(c.from, kBottom);
            for (const int step : c.steps)
            {
                scroll.Step(step);
            }
            EXPECT_FLOAT_EQ(Glide(scroll, c.from), c.to);
        }
    }

    TEST(ChatScroll, TheGlideMovesAThousandPixelsASecond)
    {
        ChatScroll scroll;
        scroll.Settle(kBottom, kBottom);
        scroll.Step(-8);
        // 1000 pixels a second over a 0.016 s frame is 16 pixels.
        const auto first = scroll.Next(kBottom, kStep, kLines, kBottom, kFrame);
        ASSERT_TRUE(first.has_value());
        EXPECT_FLOAT_EQ(*first, kBottom - 16.0f);
        int frames = 0;
        // After the first 16 pixels, 168 of the 184 remain: ten full frames and a shorter last
        // one, 11 in all.
        Glide(scroll, *first, &frames);
        // 184 pixels at 16 a frame: 11.5 frames after the first.
        EXPECT_EQ(frames, 11);
        // Once there, the view is left alone: the mouse wheel may move it.
        EXPECT_FALSE(scroll.Next(22 * kStep, kStep, kLines, kBottom, kFrame).has_value());
    }

    TEST(ChatScroll, AJumpToTheBottomEndsAGlideAndDropsPendingSteps)
    {
        ChatScroll scroll;
        scroll.Settle(kBottom, kBottom);
        scroll.Step(-8);
        ASSERT_TRUE(scroll.Next(kBottom, kStep, kLines, kBottom, kFrame).has_value());
        // This second step is queued while the first is still gliding; the jump must discard both.
        scroll.Step(-8);
        scroll.JumpToBottom();
        EXPECT_EQ(scroll.Next(kBottom - 16.0f, kStep, kLines, kBottom, kFrame), kBottom);
        EXPECT_FALSE(scroll.Animating());
        scroll.Settle(kBottom, kBottom);
        EXPECT_EQ(scroll.Next(kBottom, kStep, kLines, kBottom, kFrame), kBottom) << "no step is left to glide";
    }
}
