#pragma once

#include <cstdint>
#include <span>

// The checks every PNG reader of the back end makes before it hands the data
// to its decoder, so that each refuses the same files with the same words.
namespace host::devtools
{
    // Throws FrameError when `png` does not start with the PNG signature, or
    // when its header chunk gives a picture wider than `maxWidth` or taller
    // than `maxHeight`. Data too short to hold a header, or whose first chunk
    // is not one, passes: the decoder refuses it as truncated or corrupt.
    void CheckPngHeader(std::span<const std::uint8_t> png, std::uint32_t maxWidth, std::uint32_t maxHeight);

    // Throws FrameError when a picture of `width` x `height` is wider than
    // `maxWidth` or taller than `maxHeight`, for decoders that learn the size
    // from their own reading of the file.
    void CheckPngSize(std::uint32_t width, std::uint32_t height, std::uint32_t maxWidth, std::uint32_t maxHeight);
}
