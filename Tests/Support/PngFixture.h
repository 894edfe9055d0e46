#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

// PNG files made byte by byte for tests: any colour type and bit depth, a
// palette and transparency, Adam7 interlacing. Chunks are laid out as the
// format has them (length, type, data, CRC), so a test can cut or damage
// them where it wants.
namespace png_fixture
{
    enum ColourType : std::uint8_t
    {
        kGrey = 0,
        kRgb = 2,
        kPalette = 3,
        kGreyAlpha = 4,
        kRgba = 6,
    };

    struct Picture
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        ColourType colourType = kRgba;
        std::uint8_t bitDepth = 8;
        bool interlaced = false;
        // The samples of the pixel at (x, y), one per channel of the colour type.
        std::function<std::vector<std::uint16_t>(std::uint32_t x, std::uint32_t y)> samples;
        // PLTE's bytes (R, G, B per entry) and tRNS's bytes, when not empty.
        std::vector<std::uint8_t> palette;
        std::vector<std::uint8_t> transparency;
    };

    // One chunk: length, type, data and its CRC.
    std::vector<std::uint8_t> Chunk(std::string_view type, const std::vector<std::uint8_t>& data);

    // The signature and an IHDR chunk.
    std::vector<std::uint8_t> Header(std::uint32_t width, std::uint32_t height, ColourType colourType,
                                     std::uint8_t bitDepth, bool interlaced = false);

    // A complete file: header, palette, transparency, one IDAT, IEND.
    std::vector<std::uint8_t> Encode(const Picture& picture);

    // A black 1-bit grey picture, made without a sample call per pixel: a
    // large picture in a small file.
    std::vector<std::uint8_t> Black(std::uint32_t width, std::uint32_t height);

    // Where the chunk of `type` starts (its length field) in `file`; throws
    // when there is none.
    std::size_t ChunkOffset(const std::vector<std::uint8_t>& file, std::string_view type);

    void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
}
