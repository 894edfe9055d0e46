#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// PNG files of the simulated process: the game's PNG reader, textures loaded
// from files, and saved frames.
namespace host::sim::png
{
    // Pixels as bytes R, G, B, A (straight alpha), rows top first, no padding.
    struct Image
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> rgba;
    };

    // The largest picture read: the game's textures are far smaller, and the
    // limit is checked before any pixel memory is allocated.
    constexpr std::uint32_t kMaxSide = 8192;

    // Reads a PNG file of any colour type and bit depth into 8-bit RGBA.
    // Nothing (with `error` set when given) for a file that is missing, not a
    // PNG, truncated, corrupt, or larger than kMaxSide on a side.
    std::optional<Image> Read(const std::filesystem::path& file, std::string* error = nullptr);
    std::optional<Image> Decode(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);

    // Writes 8-bit RGBA as a PNG file; false (with `error` set) when it cannot.
    bool Write(const std::filesystem::path& file, const Image& image, std::string* error = nullptr);
}
