#include "Host/DevTools/FrameDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using host::browser::Rect;
    using host::devtools::Bitmap;
    using host::devtools::FrameDiff;

    Bitmap Filled(std::int32_t width, std::int32_t height, std::uint8_t value = 0)
    {
        return {width, height,
                std::vector<std::uint8_t>(std::size_t{4} * static_cast<std::size_t>(width) *
                                              static_cast<std::size_t>(height),
                                          value)};
    }

    std::size_t Offset(const Bitmap& bitmap, std::int32_t x, std::int32_t y)
    {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width) + static_cast<std::size_t>(x)) *
               4;
    }

    // Changes one byte of the pixel at (x, y): channel 0 to 3 is B, G, R, A.
    void Touch(Bitmap& bitmap, std::int32_t x, std::int32_t y, int channel = 3)
    {
        bitmap.bgra[Offset(bitmap, x, y) + static_cast<std::size_t>(channel)] ^= 0x5A;
    }

    bool Contains(const Rect& rect, std::int32_t x, std::int32_t y)
    {
        return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
    }

    bool Overlap(const Rect& a, const Rect& b)
    {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }

    std::int64_t Area(const std::vector<Rect>& rects)
    {
        std::int64_t area = 0;
        for (const Rect& rect : rects)
        {
            area += std::int64_t{rect.width} * rect.height;
        }
        return area;
    }

    // What a client that copies only the dirty rectangles must be able to
    // rely on: each rectangle is non-empty and inside the frame, none
    // overlaps another, there are at most kMaxRects, and every pixel that
    // differs between `before` and `after` lies in one.
    void ExpectSoundRects(const Bitmap& before, const Bitmap& after, const std::vector<Rect>& rects)
    {
        EXPECT_LE(rects.size(), FrameDiff::kMaxRects);
        for (std::size_t i = 0; i < rects.size(); ++i)
        {
            const Rect& rect = rects[i];
            EXPECT_GT(rect.width, 0);
            EXPECT_GT(rect.height, 0);
            EXPECT_GE(rect.x, 0);
            EXPECT_GE(rect.y, 0);
            EXPECT_LE(rect.x + rect.width, after.width);
            EXPECT_LE(rect.y + rect.height, after.height);
            for (std::size_t j = i + 1; j < rects.size(); ++j)
            {
                EXPECT_FALSE(Overlap(rect, rects[j])) << "rectangles " << i << " and " << j;
            }
        }
        // Which pixels the rectangles cover; rows without a change are
        // passed over whole.
        const std::size_t width = static_cast<std::size_t>(after.width);
        std::vector<bool> covered(width * static_cast<std::size_t>(after.height), false);
        for (const Rect& rect : rects)
        {
            for (std::int32_t y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, after.height); ++y)
            {
                for (std::int32_t x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, after.width); ++x)
                {
                    covered[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] = true;
                }
            }
        }
        int uncovered = 0;
        for (std::int32_t y = 0; y < after.height; ++y)
        {
            const std::uint8_t* rowBefore = before.bgra.data() + Offset(before, 0, y);
            const std::uint8_t* rowAfter = after.bgra.data() + Offset(after, 0, y);
            if (std::memcmp(rowBefore, rowAfter, 4 * width) == 0)
            {
                continue;
            }
            for (std::int32_t x = 0; x < after.width; ++x)
            {
                if (std::memcmp(rowBefore + 4 * x, rowAfter + 4 * x, 4) != 0 &&
                    !covered[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] && ++uncovered <= 5)
                {
                    ADD_FAILURE() << "changed pixel " << x << "," << y << " is in no rectangle";
                }
            }
        }
        EXPECT_EQ(uncovered, 0);
    }

    // The client's copy of the view, kept up to date from the dirty
    // rectangles alone.
    void CopyRects(const Bitmap& frame, const std::vector<Rect>& rects, Bitmap& view)
    {
        for (const Rect& rect : rects)
        {
            for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y)
            {
                const std::size_t at = Offset(frame, rect.x, y);
                std::copy_n(frame.bgra.begin() + static_cast<std::ptrdiff_t>(at), std::size_t{4} * rect.width,
                            view.bgra.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
    }

    class FrameDiffTest : public testing::Test
    {
    protected:
        static constexpr std::int32_t kWidth = 1920;
        static constexpr std::int32_t kHeight = 1080;

        void SetUp() override
        {
            ASSERT_EQ(diff_.Next(base_), (std::vector<Rect>{{0, 0, kWidth, kHeight}}));
        }

        FrameDiff diff_;
        const Bitmap base_ = Filled(kWidth, kHeight);
    };

    TEST_F(FrameDiffTest, TheSameFrameAgainHasNothingDirty)
    {
        EXPECT_TRUE(diff_.Next(base_).empty());
        EXPECT_TRUE(diff_.Next(Filled(kWidth, kHeight)).empty());
    }

    // A single changed byte anywhere, the frame's corners and the columns
    // around the comparison's run boundaries included, gives one rectangle
    // one column wide and at most a band tall around it.
    TEST_F(FrameDiffTest, OneChangedPixelGivesOneNarrowRectangleAroundIt)
    {
        struct PixelCase
        {
            std::int32_t x;
            std::int32_t y;
            int channel;
        };
        const std::vector<PixelCase> cases{
            {0, 0, 0},           {kWidth - 1, 0, 1}, {0, kHeight - 1, 2}, {kWidth - 1, kHeight - 1, 3},
            {31, 15, 3},         {32, 16, 0},        {960, 540, 1},       {kWidth - 33, 17, 2},
        };
        for (const PixelCase& testCase : cases)
        {
            SCOPED_TRACE(std::to_string(testCase.x) + "," + std::to_string(testCase.y));
            Bitmap frame = base_;
            Touch(frame, testCase.x, testCase.y, testCase.channel);
            const std::vector<Rect> rects = diff_.Next(frame);
            ASSERT_EQ(rects.size(), 1u);
            EXPECT_TRUE(Contains(rects[0], testCase.x, testCase.y));
            EXPECT_EQ(rects[0].width, 1);
            EXPECT_LE(rects[0].height, FrameDiff::kBandRows);
            ExpectSoundRects(base_, frame, rects);
            // Back to the base: the same pixel is dirty again.
            EXPECT_EQ(diff_.Next(base_), rects);
        }
    }

    TEST_F(FrameDiffTest, TwoDistantChangesStaySeparate)
    {
        Bitmap frame = base_;
        Touch(frame, 10, 10);
        Touch(frame, 1900, 1000);
        const std::vector<Rect> rects = diff_.Next(frame);
        ASSERT_EQ(rects.size(), 2u);
        ExpectSoundRects(base_, frame, rects);
        EXPECT_LE(Area(rects), 2 * FrameDiff::kBandRows);
    }

    // A change running down several bands at the same columns (a caret, a
    // scrolled list) is one rectangle, not one per band.
    TEST_F(FrameDiffTest, AChangeAcrossBandsIsOneRectangle)
    {
        Bitmap frame = base_;
        for (std::int32_t y = 100; y < 300; ++y)
        {
            for (std::int32_t x = 500; x < 520; ++x)
            {
                Touch(frame, x, y);
            }
        }
        const std::vector<Rect> rects = diff_.Next(frame);
        ASSERT_EQ(rects.size(), 1u);
        ExpectSoundRects(base_, frame, rects);
        EXPECT_EQ(rects[0].x, 500);
        EXPECT_EQ(rects[0].width, 20);
        EXPECT_LE(rects[0].height, 200 + 2 * FrameDiff::kBandRows);
    }

    TEST_F(FrameDiffTest, AWhollyChangedFrameIsOneRectangleOfTheFrame)
    {
        EXPECT_EQ(diff_.Next(Filled(kWidth, kHeight, 0xFF)), (std::vector<Rect>{{0, 0, kWidth, kHeight}}));
    }

    // Changes in every band at columns far apart would give a rectangle per
    // band; the count stays bounded and the rectangles sound.
    TEST_F(FrameDiffTest, ScatteredChangesStayWithinTheRectangleCount)
    {
        Bitmap frame = base_;
        for (std::int32_t y = 0; y < kHeight; y += FrameDiff::kBandRows)
        {
            const std::int32_t x = (y / FrameDiff::kBandRows) % 2 == 0 ? 3 : kWidth - 4;
            Touch(frame, x, y);
        }
        const std::vector<Rect> rects = diff_.Next(frame);
        EXPECT_GT(rects.size(), 1u);
        ExpectSoundRects(base_, frame, rects);
    }

    TEST_F(FrameDiffTest, ANewSizeOrAnInvalidatedViewIsWhollyDirty)
    {
        EXPECT_EQ(diff_.Next(Filled(800, 600)), (std::vector<Rect>{{0, 0, 800, 600}}));
        EXPECT_TRUE(diff_.Next(Filled(800, 600)).empty());
        // Same pixel count, other shape.
        EXPECT_EQ(diff_.Next(Filled(600, 800)), (std::vector<Rect>{{0, 0, 600, 800}}));

        diff_.Invalidate();
        EXPECT_EQ(diff_.Next(Filled(600, 800)), (std::vector<Rect>{{0, 0, 600, 800}}));
        EXPECT_TRUE(diff_.Next(Filled(600, 800)).empty());

        // An empty view has nothing to paint; the next real one is whole.
        EXPECT_TRUE(diff_.Next(Filled(0, 0)).empty());
        EXPECT_EQ(diff_.Next(Filled(2, 3)), (std::vector<Rect>{{0, 0, 2, 3}}));
    }

    TEST_F(FrameDiffTest, BytesThatDoNotFillTheSizeAreRefused)
    {
        Bitmap shortOfPixels = Filled(kWidth, kHeight);
        shortOfPixels.bgra.pop_back();
        EXPECT_THROW(diff_.Next(shortOfPixels), std::invalid_argument);
        EXPECT_THROW(diff_.Next(Bitmap{-1, 4, {}}), std::invalid_argument);
        // The refused frames left the last good one in place.
        EXPECT_TRUE(diff_.Next(base_).empty());
    }

    // Random frames with random changes: single bytes, runs along a row,
    // blocks, scattered noise. A client that copies only the dirty
    // rectangles always holds the current frame.
    TEST(FrameDiff, RandomChangesAreAlwaysCoveredByFewSeparateRectangles)
    {
        std::mt19937 random(20240611);
        const auto uniform = [&random](std::int32_t low, std::int32_t high) {
            return std::uniform_int_distribution<std::int32_t>(low, high)(random);
        };
        struct Size
        {
            std::int32_t width;
            std::int32_t height;
            int frames;
        };
        const std::vector<Size> sizes{{1, 1, 20}, {7, 3, 40}, {33, 17, 60}, {100, 70, 80}, {257, 131, 80},
                                      {1920, 1080, 12}};
        for (const Size& size : sizes)
        {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
            FrameDiff diff;
            Bitmap frame = Filled(size.width, size.height);
            std::generate(frame.bgra.begin(), frame.bgra.end(), [&] { return static_cast<std::uint8_t>(uniform(0, 3)); });
            Bitmap view = Filled(size.width, size.height, 0xEE);
            CopyRects(frame, diff.Next(frame), view);
            ASSERT_EQ(view.bgra, frame.bgra);

            for (int n = 0; n < size.frames; ++n)
            {
                const Bitmap before = frame;
                const int changes = uniform(0, 40);
                for (int c = 0; c < changes; ++c)
                {
                    const std::int32_t x = uniform(0, size.width - 1);
                    const std::int32_t y = uniform(0, size.height - 1);
                    switch (uniform(0, 3))
                    {
                    case 0:
                        Touch(frame, x, y, uniform(0, 3));
                        break;
                    case 1: // a run along the row
                        for (std::int32_t end = std::min(size.width, x + uniform(1, 300)), i = x; i < end; ++i)
                        {
                            Touch(frame, i, y);
                        }
                        break;
                    case 2: // a block
                        for (std::int32_t j = y, bottom = std::min(size.height, y + uniform(1, 40)); j < bottom; ++j)
                        {
                            for (std::int32_t i = x, right = std::min(size.width, x + uniform(1, 60)); i < right; ++i)
                            {
                                Touch(frame, i, j, 1);
                            }
                        }
                        break;
                    default: // the same byte written again: no change
                        frame.bgra[Offset(frame, x, y)] = frame.bgra[Offset(frame, x, y)];
                        break;
                    }
                }
                const std::vector<Rect> rects = diff.Next(frame);
                ExpectSoundRects(before, frame, rects);
                if (frame.bgra == before.bgra)
                {
                    EXPECT_TRUE(rects.empty());
                }
                CopyRects(frame, rects, view);
                ASSERT_EQ(view.bgra, frame.bgra) << "frame " << n;
            }
        }
    }
}
