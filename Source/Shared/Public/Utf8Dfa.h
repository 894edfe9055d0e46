#pragma once

#include <array>
#include <cstdint>

// Björn Höhrmann's UTF-8 decoding automaton in its 9-state, 16-class form.
// A byte is first mapped to a character class; the class both masks the
// payload bits of a lead byte and selects the transition. Overlong forms,
// surrogates and code points above U+10FFFF all end in the reject state.
namespace utf8dfa
{
    inline constexpr std::uint32_t kAccept = 0;
    inline constexpr std::uint32_t kReject = 1;

    // Character class of every byte value.
    inline constexpr std::array<std::uint8_t, 256> kClass = {
        // 0x00..0x7F: ASCII
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // 0x80..0x8F, 0x90..0x9F, 0xA0..0xBF: continuation bytes in three ranges
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
        7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
        // 0xC0..0xC1: never valid; 0xC2..0xDF: two-byte leads
        8, 8, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
        // 0xE0, 0xE1..0xEC, 0xED, 0xEE..0xEF: three-byte leads;
        // 0xF0, 0xF1..0xF3, 0xF4: four-byte leads; 0xF5..0xFF: never valid
        10, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 11, 6, 6, 6, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    };

    // Next state, indexed by state * 16 + class.
    // 0: accept; 1: reject; 2: one continuation byte left; 3: two left;
    // 4: after E0 (needs A0..BF); 5: after ED (needs 80..9F);
    // 6: after F0 (needs 90..BF); 7: after F1..F3; 8: after F4 (needs 80..8F).
    inline constexpr std::array<std::uint8_t, 9 * 16> kTransition = {
        0, 1, 2, 3, 5, 8, 7, 1, 1, 1, 4, 6, 1, 1, 1, 1, // 0
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 1
        1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, // 2
        1, 2, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, // 3
        1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, // 4
        1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, // 5
        1, 1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1, // 6
        1, 3, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1, // 7
        1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 8
    };

    // Feeds one byte. `codePoint` accumulates the payload of the sequence and
    // is complete when the returned state is kAccept.
    constexpr std::uint32_t Step(std::uint32_t state, std::uint32_t& codePoint, std::uint8_t byte) noexcept
    {
        const std::uint32_t byteClass = kClass[byte];
        codePoint = state != kAccept ? (codePoint << 6) | (byte & 0x3Fu) : (0xFFu >> byteClass) & byte;
        return kTransition[state * 16 + byteClass];
    }
}
