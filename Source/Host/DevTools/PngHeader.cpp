/*
 * Checks a PNG's opening bytes before it is decoded. The eight-byte signature must match, and when
 * the first chunk is a 13-byte IHDR, its big-endian width and height go through CheckPngSize,
 * which throws FrameError with both sizes in the message. Data that is shorter, or shaped any
 * other way, is not refused here but left for the decoder.
 */
#include "Host/DevTools/PngHeader.h"

#include "Host/DevTools/FrameError.h"

#include <algorithm>
#include <array>
#include <string>

namespace host::devtools
{
    namespace
    {
        constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        constexpr std::size_t kChunkHeaderSize = 8;
        constexpr std::size_t kHeaderDataSize = 13;
        constexpr std::array<std::uint8_t, 4> kHeaderType{'I', 'H', 'D', 'R'};

        std::uint32_t BigEndian32(const std::uint8_t* bytes)
        {
            // Most significant byte first, as PNG stores its numbers; the caller must already know
            // that four bytes are there.
            return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
                   std::uint32_t{bytes[3]};
        }
    }

    void CheckPngHeader(std::span<const std::uint8_t> png, std::uint32_t maxWidth, std::uint32_t maxHeight)
    {
        if (png.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), png.begin()))
        {
            throw FrameError("not a PNG file");
        }
        // The signature (8), the chunk's length and type (8) and the header data (13) make 29
        // bytes, needed before width and height can be read.
        if (png.size() < kSignature.size() + kChunkHeaderSize + kHeaderDataSize)
        {
            return;
        }
        const std::uint8_t* chunk = png.data() + kSignature.size();
        if (BigEndian32(chunk) != kHeaderDataSize || !std::equal(kHeaderType.begin(), kHeaderType.end(), chunk + 4))
        {
            return;
        }
        // The width follows the chunk's length and type, at byte 16 of the file; the height is at
        // byte 20.
        CheckPngSize(BigEndian32(chunk + kChunkHeaderSize), BigEndian32(chunk + kChunkHeaderSize + 4), maxWidth,
                     maxHeight);
    }

    void CheckPngSize(std::uint32_t width, std::uint32_t height, std::uint32_t maxWidth, std::uint32_t maxHeight)
    {
        // Each side is checked on its own, and equal passes: 1920x1080 against a 1920x1080 limit
        // passes, while 1921x1 throws.
        if (width > maxWidth || height > maxHeight)
        {
            throw FrameError("the PNG picture is " + std::to_string(width) + "x" + std::to_string(height) +
                             " pixels, larger than " + std::to_string(maxWidth) + "x" + std::to_string(maxHeight));
        }
    }
}
