/*
 * Converts bytes to standard padded base64 text and back. Encode turns each three-byte group into
 * four characters through kAlphabet. Decode turns characters back into 6-bit values through
 * kValues, a 256-entry reverse table built from the same alphabet at compile time. Decode rejects
 * any text that Encode could not have produced.
 */
#include "Shared/Public/Base64.h"

#include <array>

namespace
{
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr std::uint8_t kNotInAlphabet = 0xFF;

    constexpr std::array<std::uint8_t, 256> MakeValues()
    {
        std::array<std::uint8_t, 256> values{};
        // 0xFF can never be a real index, since the alphabet has only 64 characters, so it marks
        // every byte outside it, '=' included.
        values.fill(kNotInAlphabet);
        for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        {
            values[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
        }
        return values;
    }

    constexpr std::array<std::uint8_t, 256> kValues = MakeValues();
}

namespace base64
{
    std::string Encode(std::span<const std::uint8_t> bytes)
    {
        std::string text;
        // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 =
        // 8.
        text.reserve((bytes.size() + 2) / 3 * 4);
        std::size_t i = 0;
        for (; i + 3 <= bytes.size(); i += 3)
        {
            const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
            text += kAlphabet[group >> 18];
            text += kAlphabet[(group >> 12) & 63];
            text += kAlphabet[(group >> 6) & 63];
            text += kAlphabet[group & 63];
        }
        const std::size_t left = bytes.size() - i;
        if (left != 0)
        {
            // A tail of one or two bytes sits at the top of a zero-filled group. One byte 0xFF
            // gives group 0xFF0000, indices 63 and 48, then two '=' signs.
            const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | (left == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
            text += kAlphabet[group >> 18];
            text += kAlphabet[(group >> 12) & 63];
            text += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
            text += '=';
        }
        return text;
    }

    std::optional<std::vector<std::uint8_t>> Decode(std::string_view text)
    {
        if (text.size() % 4 != 0)
        {
            return std::nullopt;
        }
        std::size_t padding = 0;
        if (!text.empty() && text.back() == '=')
        {
            // The length here is a nonzero multiple of four, so the index is valid. A '=' anywhere
            // else is not in kValues and fails its group: "A===" counts padding 2, then fails on
            // its second character.
            padding = text[text.size() - 2] == '=' ? 2 : 1;
        }
        std::vector<std::uint8_t> bytes;
        bytes.reserve(text.size() / 4 * 3 - padding);
        for (std::size_t i = 0; i < text.size(); i += 4)
        {
            const bool last = i + 4 == text.size();
            // Only the final group can be padded. Its padded positions add zero bits to the group
            // instead of being looked up.
            const std::size_t significant = last ? 4 - padding : 4;
            std::uint32_t group = 0;
            for (std::size_t k = 0; k < 4; ++k)
            {
                std::uint8_t value = 0;
                if (k < significant)
                {
                    value = kValues[static_cast<std::uint8_t>(text[i + k])];
                    if (value == kNotInAlphabet)
                    {
                        return std::nullopt;
                    }
                }
                group = group << 6 | value;
            }
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            // Two significant characters carry 12 bits, enough for one byte; three carry 18,
            // enough for two.
            if (significant >= 3)
            {
                bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            }
            if (significant == 4)
            {
                bytes.push_back(static_cast<std::uint8_t>(group));
            }
            // The bits below the last whole byte must be zero, so that every
            // byte sequence has exactly one text.
            const std::uint32_t leftover = significant == 2 ? group & 0xFFFF : significant == 3 ? group & 0xFF : 0;
            if (leftover != 0)
            {
                return std::nullopt;
            }
        }
        return bytes;
    }
}
