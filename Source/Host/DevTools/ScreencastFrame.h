#pragma once

#include "Host/DevTools/Bitmap.h"
#include "Host/DevTools/FrameError.h"

#include <cstdint>
#include <span>
#include <string_view>

// The pictures of Page.screencastFrame. Chromium sends each as base64 PNG
// text, and writes the page's premultiplied colour into the file's straight
// RGBA samples: a red at half opacity arrives as 128, 0, 0, 128. The client
// paints straight B, G, R, A, so every frame is converted on the way in.
namespace host::devtools
{
    // One frame's `data` to the bitmap the client paints. Throws FrameError
    // for text that is not strict base64, bytes that are not a whole PNG, or
    // a picture wider than `maxWidth` or taller than `maxHeight`.
    Bitmap DecodeScreencastFrame(std::string_view base64Png, std::uint32_t maxWidth, std::uint32_t maxHeight);

    // Premultiplied R, G, B, A pixels to straight B, G, R, A, in place, in one
    // pass: each colour becomes min(255, round(c * 255 / a)), and a pixel
    // with alpha 0 becomes 0, 0, 0, 0. `pixels` holds whole pixels.
    void PremultipliedRgbaToStraightBgra(std::span<std::uint8_t> pixels);
}
