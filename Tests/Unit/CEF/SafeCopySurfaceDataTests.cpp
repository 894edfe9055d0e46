/*
 * Tests SafeCopySurfaceData and ClipRect. SafeCopySurfaceData copies rectangles of a
 * 4-byte-per-pixel paint buffer into a surface in simulated game memory, row by row at the
 * surface's pitch. When a write faults, it returns false and logs the rectangles. ClipRect cuts a
 * rectangle to a given width and height. Buffers owns both sides of the copy and reads pixels back
 * from each.
 */
#include "Client/Private/CEF/SafeCopySurfaceData.h"

#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Shared/Public/GameAddressFormat.h"
#include "Support/LogCapture.h"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    namespace browser = host::browser;

    constexpr std::uint32_t kReadWrite = host::memory::kReadWrite;
    constexpr std::uint32_t kReadOnly = host::memory::kReadOnly;

    GameAddress MappedAllocation(std::size_t size)
    {
        host::sim::MapGameMemory();
        return host::memory::Allocate(size, kReadWrite);
    }

    // A surface in game memory, and a paint buffer, of 8x4 pixels.
    struct Buffers
    {
        static constexpr std::int32_t kWidth = 8;
        static constexpr std::int32_t kHeight = 4;
        // Two pages (8192 bytes), so the fault test can make the second page read-only while the
        // first stays writable.
        GameAddress surface = MappedAllocation(4096 * 2);
        std::vector<std::uint8_t> paint = std::vector<std::uint8_t>(kWidth * kHeight * 4);

        Buffers()
        {
            // Byte i holds i + 1, so no copied pixel is 0 and any uncopied surface pixel (still 0)
            // differs from the paint. There are 128 bytes, so no value wraps around.
            for (std::size_t i = 0; i < paint.size(); ++i)
            {
                paint[i] = static_cast<std::uint8_t>(i + 1);
            }
        }
        ~Buffers()
        {
            host::memory::Free(surface);
        }

        SurfaceCopy Copy(GameAddress destination, std::int32_t pitch) const
        {
            // Paint rows are kWidth * 4 = 32 bytes apart, and the surface shares the paint's 8x4
            // size unless a test shrinks it.
            return {destination, pitch, kWidth, kHeight, paint.data(), kWidth * 4, kWidth, kHeight};
        }

        std::uint32_t SurfacePixel(GameAddress destination, std::int32_t pitch, std::int32_t x, std::int32_t y) const
        {
            // The byte offset is y * pitch + x * 4; with pitch 64, pixel (1, 2) sits at 132.
            return host::memory::Read<std::uint32_t>(destination + static_cast<GameAddress>(y * pitch + x * 4));
        }
        std::uint32_t PaintPixel(std::int32_t x, std::int32_t y) const
        {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, paint.data() + (y * kWidth + x) * 4, 4);
            return pixel;
        }
    };

    TEST(SafeCopySurfaceData, CopiesOnlyTheRectanglesRowByRowIntoThePitchOfTheSurface)
    {
        Buffers buffers;
        const std::int32_t pitch = 64;
        // {1, 1, 2, 2} covers x 1-2 on rows 1-2; {6, 3, 2, 1} covers x 6-7 on row 3.
        ASSERT_TRUE(SafeCopySurfaceData("B", {{1, 1, 2, 2}, {6, 3, 2, 1}}, buffers.Copy(buffers.surface, pitch)));
        for (std::int32_t y = 0; y < Buffers::kHeight; ++y)
        {
            for (std::int32_t x = 0; x < Buffers::kWidth; ++x)
            {
                const bool inside = (x >= 1 && x < 3 && y >= 1 && y < 3) || (x >= 6 && y == 3);
                EXPECT_EQ(buffers.SurfacePixel(buffers.surface, pitch, x, y), inside ? buffers.PaintPixel(x, y) : 0u)
                    << x << "," << y;
            }
        }
    }

    TEST(SafeCopySurfaceData, RectanglesAreCutToBothBuffers)
    {
        struct Case
        {
            browser::Rect rect;
            browser::Rect clipped;
        };
        // {-3, -2, 5, 4} loses 3 columns and 2 rows to the left and top edges, leaving 2x2 at the
        // origin. A rectangle starting past the width, or one with a negative width, becomes
        // empty. In the last case x + width would overflow int32, yet it still clips to an empty
        // rectangle at x = 8.
        const Case cases[] = {
            {{0, 0, 8, 4}, {0, 0, 8, 4}},
            {{-3, -2, 5, 4}, {0, 0, 2, 2}},
            {{6, 2, 10, 10}, {6, 2, 2, 2}},
            {{9, 0, 1, 1}, {8, 0, 0, 0}},
            {{2, 1, -4, 3}, {2, 1, 0, 0}},
            {{2147483600, 0, 2147483600, 1}, {8, 0, 0, 0}},
        };
        for (const Case& item : cases)
        {
            EXPECT_EQ(ClipRect(item.rect, 8, 4), item.clipped) << item.rect.x << "," << item.rect.y;
        }

        // A surface smaller than the paint: nothing lands past its rows.
        Buffers buffers;
        SurfaceCopy copy = buffers.Copy(buffers.surface, 32);
        // Only x 0-2 on rows 0-1 of the surface may be written, even though the rectangle covers
        // the whole paint.
        copy.destinationHeight = 2;
        copy.destinationWidth = 3;
        ASSERT_TRUE(SafeCopySurfaceData("B", {{0, 0, 8, 4}}, copy));
        EXPECT_EQ(buffers.SurfacePixel(buffers.surface, 32, 2, 1), buffers.PaintPixel(2, 1));
        EXPECT_EQ(buffers.SurfacePixel(buffers.surface, 32, 3, 1), 0u);
        EXPECT_EQ(buffers.SurfacePixel(buffers.surface, 32, 0, 2), 0u);
    }

    TEST(SafeCopySurfaceData, AFaultStopsTheCopyAndIsDescribed)
    {
        LogCapture log;
        Buffers buffers;
        // The surface's rows run into a page that cannot be written: row 2 of
        // the second rectangle is the first to fault.
        const std::int32_t pitch = 2048;
        ASSERT_TRUE(host::memory::Protect(buffers.surface + 4096, 4096, kReadOnly));
        const bool copied = SafeCopySurfaceData("UI/Main", {{0, 0, 8, 1}, {2, 1, 3, 3}, {0, 3, 1, 1}},
                                                buffers.Copy(buffers.surface, pitch));
        EXPECT_FALSE(copied);
        EXPECT_EQ(buffers.SurfacePixel(buffers.surface, pitch, 7, 0), buffers.PaintPixel(7, 0));
        EXPECT_EQ(buffers.SurfacePixel(buffers.surface, pitch, 2, 1), buffers.PaintPixel(2, 1));

        const std::vector<std::string> lines = log.Messages();
        // A header line and a banner come first, then one line per rectangle. The faulting
        // rectangle is marked and followed by its lastY and addresses. Rectangle #2 is listed
        // after it.
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], "[[ FOR CEFBrowser \"UI/Main\" ]]");
        EXPECT_EQ(lines[1], " !!!!! == SafeCopySurfaceData [CEFBrowser::UpdateSurface()] thrown an unhandled exception == !!!!!");
        EXPECT_EQ(lines[2], "  Rect #0 = { x=0, y=0, width=8, height=1 }");
        EXPECT_EQ(lines[3], "  last accessed -> Rect #1 = { x=2, y=1, width=3, height=3 }");
        // The source address depends on the heap, so only the start of the line is checked.
        EXPECT_EQ(lines[4].rfind("   lastY=2; Line source is 0x", 0), 0u) << lines[4];
        EXPECT_NE(lines[4].find(fmt::format("dest is {}", AsPointer(buffers.surface + 2 * pitch + 8))), std::string::npos)
            << lines[4];
        EXPECT_EQ(lines[5], "  Rect #2 = { x=0, y=3, width=1, height=1 }");
        // The page is made writable again before Buffers frees the surface.
        host::memory::Protect(buffers.surface + 4096, 4096, kReadWrite);
    }
}
