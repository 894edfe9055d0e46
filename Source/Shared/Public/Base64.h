#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The standard base64 alphabet with padding, as JSON carries binary data.
namespace base64
{
    std::string Encode(std::span<const std::uint8_t> bytes);

    // Strict: the length is a multiple of four, '=' only as the last one or
    // two characters, no whitespace, and the bits a padded end leaves over
    // are zero. Anything else gives nothing.
    std::optional<std::vector<std::uint8_t>> Decode(std::string_view text);
}
