#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The UTF-8 conversions of String, working on raw arrays so that String and
// its callers can hand them storage they already hold. Runs of plain ASCII are
// converted a block at a time; everything else goes through the decoding
// automaton of Utf8Dfa.h one byte at a time, with the same result.
namespace utf8
{
    // Decodes `size` bytes, stopping at the first zero byte, into `out`, which
    // has room for `size` code points (each byte yields at most one). Invalid
    // sequences yield U+FFFD and consume the byte that broke them; a sequence
    // cut off by the end is dropped. Returns the end of the code points; items
    // of that room beyond it may have been overwritten with scratch.
    char32_t* Decode(const std::uint8_t* bytes, std::size_t size, char32_t* out) noexcept;

    // Writes the UTF-8 form of `text` to `out`, which has room for 4 bytes per
    // code point. Surrogates are written like any other code point; code points
    // above U+10FFFF are skipped. Returns the end of the UTF-8 form; bytes of
    // that room beyond it may have been overwritten with scratch.
    std::uint8_t* Encode(std::u32string_view text, std::uint8_t* out) noexcept;
}
