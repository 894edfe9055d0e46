#pragma once

#include "Host/DevTools/FrameError.h"

#include <cstdint>
#include <span>
#include <vector>

// The PNG reader of the browser engine's back end: libpng on Linux, the
// Windows Imaging Component on Windows.
namespace host::devtools
{
    // Pixels as bytes R, G, B, A, exactly as the file has them (no colour or
    // gamma correction, alpha as stored), rows top first, no padding.
    struct DecodedImage
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> rgba;
    };

    // Reads a PNG file of any colour type and bit depth into 8-bit RGBA.
    // Throws FrameError for data that is not a PNG, is truncated or corrupt,
    // or whose picture is wider than `maxWidth` or taller than `maxHeight`;
    // the size is checked from the file's header before any pixel memory is
    // allocated. Any thread.
    DecodedImage DecodePng(std::span<const std::uint8_t> png, std::uint32_t maxWidth, std::uint32_t maxHeight);
}
