#pragma once

#include <cstdint>
#include <vector>

namespace host::devtools
{
    // A view's pixels as the client paints them: bytes B, G, R, A with
    // straight alpha, rows top first, no padding between rows (a row is
    // width * 4 bytes).
    struct Bitmap
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::uint8_t> bgra;
    };
}
