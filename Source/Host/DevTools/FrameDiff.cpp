#include "Host/DevTools/FrameDiff.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace host::devtools
{
    namespace
    {
        using browser::Rect;

        // Pixels copied for nothing that still cost less than one rectangle
        // more: a 16-row band 256 pixels wide.
        constexpr std::int64_t kJoinWaste = std::int64_t{FrameDiff::kBandRows} * 256;
        // The run of pixels compared at once while looking for the place of
        // a change.
        constexpr std::int32_t kChunkPixels = 32;

        bool SamePixel(const std::uint8_t* a, const std::uint8_t* b)
        {
            std::uint32_t left;
            std::uint32_t right;
            std::memcpy(&left, a, 4);
            std::memcpy(&right, b, 4);
            return left == right;
        }

        bool SameRun(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to)
        {
            return std::memcmp(a + std::size_t{4} * from, b + std::size_t{4} * from, std::size_t{4} * (to - from)) ==
                   0;
        }

        // The first pixel in [from, to) where rows `a` and `b` differ, or `to`.
        std::int32_t FirstChange(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to)
        {
            if (from >= to || SameRun(a, b, from, to))
            {
                return to;
            }
            for (std::int32_t x = from;; x += kChunkPixels)
            {
                if (!SameRun(a, b, x, std::min(to, x + kChunkPixels)))
                {
                    while (SamePixel(a + std::size_t{4} * x, b + std::size_t{4} * x))
                    {
                        ++x;
                    }
                    return x;
                }
            }
        }

        // One past the last pixel in [from, to) where rows `a` and `b`
        // differ, or `from`.
        std::int32_t LastChange(const std::uint8_t* a, const std::uint8_t* b, std::int32_t from, std::int32_t to)
        {
            if (from >= to || SameRun(a, b, from, to))
            {
                return from;
            }
            for (std::int32_t x = to;; x -= kChunkPixels)
            {
                if (!SameRun(a, b, std::max(from, x - kChunkPixels), x))
                {
                    while (SamePixel(a + std::size_t{4} * (x - 1), b + std::size_t{4} * (x - 1)))
                    {
                        --x;
                    }
                    return x;
                }
            }
        }

        // One rectangle per band of rows with a change, from its leftmost to
        // its rightmost changed column, top to bottom.
        std::vector<Rect> ChangedBands(const std::uint8_t* before, const std::uint8_t* after, std::int32_t width,
                                       std::int32_t height)
        {
            const std::size_t stride = std::size_t{4} * static_cast<std::size_t>(width);
            std::vector<Rect> bands;
            for (std::int32_t top = 0; top < height; top += FrameDiff::kBandRows)
            {
                const std::int32_t bottom = std::min(height, top + FrameDiff::kBandRows);
                // [left, right) of the changes found so far; empty at first.
                std::int32_t left = width;
                std::int32_t right = 0;
                for (std::int32_t y = top; y < bottom; ++y)
                {
                    const std::uint8_t* a = before + stride * static_cast<std::size_t>(y);
                    const std::uint8_t* b = after + stride * static_cast<std::size_t>(y);
                    if (left >= right)
                    {
                        if (std::memcmp(a, b, stride) == 0)
                        {
                            continue;
                        }
                        left = FirstChange(a, b, 0, width);
                        right = LastChange(a, b, left, width);
                        continue;
                    }
                    // Only what lies outside the span can widen it.
                    left = FirstChange(a, b, 0, left);
                    right = LastChange(a, b, right, width);
                }
                if (left < right)
                {
                    bands.push_back({left, top, right - left, bottom - top});
                }
            }
            return bands;
        }

        std::int64_t Area(const Rect& rect)
        {
            return std::int64_t{rect.width} * rect.height;
        }

        // The bounding box of `upper` and the rectangle below it.
        Rect Joined(const Rect& upper, const Rect& lower)
        {
            const std::int32_t left = std::min(upper.x, lower.x);
            const std::int32_t right = std::max(upper.x + upper.width, lower.x + lower.width);
            return {left, upper.y, right - left, lower.y + lower.height - upper.y};
        }

        // Joins neighbours (in row order, so a joined box never reaches into
        // another rectangle's rows) while the join copies few needless
        // pixels, and then as long as there are too many, cheapest first.
        void JoinNeighbours(std::vector<Rect>& rects)
        {
            while (rects.size() > 1)
            {
                std::size_t cheapest = 0;
                std::int64_t cheapestWaste = std::numeric_limits<std::int64_t>::max();
                for (std::size_t i = 0; i + 1 < rects.size(); ++i)
                {
                    const std::int64_t waste = Area(Joined(rects[i], rects[i + 1])) - Area(rects[i]) - Area(rects[i + 1]);
                    if (waste < cheapestWaste)
                    {
                        cheapest = i;
                        cheapestWaste = waste;
                    }
                }
                if (cheapestWaste > kJoinWaste && rects.size() <= FrameDiff::kMaxRects)
                {
                    return;
                }
                rects[cheapest] = Joined(rects[cheapest], rects[cheapest + 1]);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(cheapest) + 1);
            }
        }

        void CopyRect(const Bitmap& from, Bitmap& to, const Rect& rect)
        {
            const std::size_t stride = std::size_t{4} * static_cast<std::size_t>(from.width);
            const std::size_t offset = std::size_t{4} * static_cast<std::size_t>(rect.x);
            const std::size_t length = std::size_t{4} * static_cast<std::size_t>(rect.width);
            for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y)
            {
                const std::size_t row = stride * static_cast<std::size_t>(y) + offset;
                std::memcpy(to.bgra.data() + row, from.bgra.data() + row, length);
            }
        }
    }

    std::vector<browser::Rect> FrameDiff::Next(const Bitmap& frame)
    {
        if (frame.width < 0 || frame.height < 0 ||
            frame.bgra.size() != std::size_t{4} * static_cast<std::size_t>(frame.width) *
                                     static_cast<std::size_t>(frame.height))
        {
            throw std::invalid_argument("the frame's bytes do not fill " + std::to_string(frame.width) + "x" +
                                        std::to_string(frame.height) + " B, G, R, A pixels");
        }
        if (whole_ || frame.width != previous_.width || frame.height != previous_.height)
        {
            previous_ = frame;
            whole_ = false;
            if (frame.width == 0 || frame.height == 0)
            {
                return {};
            }
            return {Rect{0, 0, frame.width, frame.height}};
        }

        std::vector<Rect> rects = ChangedBands(previous_.bgra.data(), frame.bgra.data(), frame.width, frame.height);
        JoinNeighbours(rects);
        // What lies outside the rectangles is the same in both.
        for (const Rect& rect : rects)
        {
            CopyRect(frame, previous_, rect);
        }
        return rects;
    }

    void FrameDiff::Invalidate() noexcept
    {
        whole_ = true;
    }
}
