#pragma once

#include <cstdint>

// A byte representation of text. Values are stored and passed around as
// 32-bit numbers, so they must never be renumbered.
enum class Encoding : std::uint32_t
{
    Wide = 0, // UTF-16 little-endian: the platform's wide characters
    Utf8,
    Utf16,    // little-endian
    Utf16BE,
    Utf16LE,
    Utf32,    // little-endian
    Utf32BE,
    Utf32LE,
    Ansi,     // the system's ANSI code page, converted through UTF-16
};
