#pragma once

#include "Host/DevTools/Bitmap.h"
#include "Host/Public/BrowserEngine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::devtools
{
    // The dirty rectangles of a browser's paints. Screencast frames come
    // whole; this keeps the last frame and tells what the next one changed,
    // so that the client copies only that.
    //
    // Every changed pixel is inside a rectangle, rectangles lie inside the
    // frame and do not overlap, and there are at most kMaxRects of them. The
    // frame is compared in bands of kBandRows rows: a band's changes become
    // one span from its leftmost to its rightmost changed column, and
    // neighbouring spans are joined while that wastes little.
    //
    //     FrameDiff diff;                        // one per browser
    //     std::vector<Rect> dirty = diff.Next(frame);
    //     if (!dirty.empty()) client.OnPaint(..., dirty, frame.bgra.data(), ...);
    //
    // One thread at a time.
    class FrameDiff
    {
    public:
        static constexpr std::int32_t kBandRows = 16;
        static constexpr std::size_t kMaxRects = 32;

        // What `frame` changed since the frame before it: the whole frame
        // when there was none, when the size changed or after Invalidate;
        // nothing when it is the same. Throws std::invalid_argument when the
        // frame's bytes do not fill its size.
        std::vector<browser::Rect> Next(const Bitmap& frame);

        // The next result is the whole frame (the view was invalidated).
        void Invalidate() noexcept;

    private:
        Bitmap previous_;
        bool whole_ = true;
    };
}
