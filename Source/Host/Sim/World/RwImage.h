#pragma once

#include "Host/Public/GameAddress.h"

#include <cstddef>
#include <cstdint>

// RenderWare's image (RwImage) as the simulated game lays it out in game
// memory: what its PNG reader makes and its raster functions read.
namespace host::sim
{
    struct RwImage
    {
        std::int32_t flags;
        std::int32_t width;
        std::int32_t height;
        // Bits per pixel: always 32 here, bytes R, G, B, A (straight alpha).
        std::int32_t depth;
        // Bytes from one row to the next, rows top first.
        std::int32_t stride;
        GameAddress pixels;
        GameAddress palette;
    };
    static_assert(sizeof(RwImage) == 0x1C);
    static_assert(offsetof(RwImage, pixels) == 0x14);

    // The raster format RwImageFindRasterFormat reports for a 32-bit texture
    // (rwRASTERFORMAT8888 | rwRASTERTYPETEXTURE).
    constexpr std::int32_t kRasterFormat8888Texture = 0x0500 | 4;
}
