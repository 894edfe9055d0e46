#include "Shared/Public/Utf8Codec.h"

#include "Shared/Public/AsciiBlock.h"
#include "Shared/Public/Utf8Dfa.h"

namespace
{
    constexpr char32_t kReplacement = 0xFFFD;
    constexpr char32_t kMaxCodePoint = 0x10FFFF;

    constexpr bool IsPlainAscii(std::uint8_t byte) noexcept
    {
        return byte - 1u < 0x7Fu; // 0x01..0x7F
    }

    constexpr bool IsTwoByteLead(std::uint8_t byte) noexcept
    {
        return byte >= 0xC2 && byte <= 0xDF; // C0 and C1 only start overlong forms
    }

    constexpr bool IsContinuation(std::uint8_t byte) noexcept
    {
        return (byte & 0xC0) == 0x80;
    }

    // Converts the run of ASCII units at the start of `in` to `out`, one unit
    // for one unit, and returns its length. `convertBlock` converts a whole
    // block and counts its ASCII units from the first; `isAscii` tells one
    // unit. Blocks are converted before they are checked, so `out`, which has
    // room for `size` units, may get up to a block of scratch beyond the run.
    template <typename In, typename Out, typename ConvertBlock, typename IsAscii>
    std::size_t ConvertAsciiRun(const In* in, std::size_t size, Out* out, ConvertBlock convertBlock,
                                IsAscii isAscii) noexcept
    {
        std::size_t length = 0;
        while (size - length >= asciiblock::kSize)
        {
            const unsigned ascii = convertBlock(in + length, out + length);
            length += ascii;
            if (ascii != asciiblock::kSize)
            {
                return length;
            }
        }
        if (size >= asciiblock::kSize)
        {
            // Less than a block is left: take the last block again. Its units
            // before `length` are already known to be ASCII and are written
            // again as they were.
            const std::size_t from = size - asciiblock::kSize;
            return from + convertBlock(in + from, out + from);
        }
        for (; length < size && isAscii(in[length]); ++length)
        {
            out[length] = static_cast<Out>(in[length]);
        }
        return length;
    }

    // The run of plain ASCII bytes (0x01..0x7F) at the start of `bytes`, each
    // of which decodes to itself; a zero byte ends the text.
    std::size_t DecodePlainAsciiRun(const std::uint8_t* bytes, std::size_t size, char32_t* out) noexcept
    {
        return ConvertAsciiRun(
            bytes, size, out, [](const std::uint8_t* in, char32_t* to) { return asciiblock::native::Widen(in, to); },
            IsPlainAscii);
    }

    // The run of code points below 0x80 at the start of `text`, each of which
    // encodes to one byte. `out` has room for 4 bytes per code point.
    std::size_t EncodeAsciiRun(const char32_t* text, std::size_t size, std::uint8_t* out) noexcept
    {
        return ConvertAsciiRun(
            text, size, out, [](const char32_t* in, std::uint8_t* to) { return asciiblock::native::Narrow(in, to); },
            [](char32_t codePoint) { return codePoint < 0x80; });
    }

    std::uint8_t* EncodeOne(char32_t codePoint, std::uint8_t* out) noexcept
    {
        if (codePoint < 0x80)
        {
            *out++ = static_cast<std::uint8_t>(codePoint);
        }
        else if (codePoint < 0x800)
        {
            *out++ = static_cast<std::uint8_t>(0xC0 | codePoint >> 6);
            *out++ = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
        }
        else if (codePoint < 0x10000)
        {
            *out++ = static_cast<std::uint8_t>(0xE0 | codePoint >> 12);
            *out++ = static_cast<std::uint8_t>(0x80 | (codePoint >> 6 & 0x3F));
            *out++ = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
        }
        else if (codePoint <= kMaxCodePoint)
        {
            *out++ = static_cast<std::uint8_t>(0xF0 | codePoint >> 18);
            *out++ = static_cast<std::uint8_t>(0x80 | (codePoint >> 12 & 0x3F));
            *out++ = static_cast<std::uint8_t>(0x80 | (codePoint >> 6 & 0x3F));
            *out++ = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
        }
        return out;
    }
}

char32_t* utf8::Decode(const std::uint8_t* bytes, std::size_t size, char32_t* out) noexcept
{
    std::uint32_t state = utf8dfa::kAccept;
    std::uint32_t codePoint = 0;
    std::size_t i = 0;
    while (i < size)
    {
        const std::uint8_t byte = bytes[i];
        if (byte == 0)
        {
            break;
        }
        if (state == utf8dfa::kAccept)
        {
            // Between sequences the automaton takes an ASCII byte as its own
            // code point, so a run of them is copied as it is; and it accepts
            // a lead byte C2..DF followed by any continuation byte, which is
            // how Cyrillic text arrives.
            if (byte < 0x80)
            {
                // `out` lags `bytes + i`, so it has room for size - i more.
                const std::size_t run = DecodePlainAsciiRun(bytes + i, size - i, out);
                out += run;
                i += run;
                continue;
            }
            if (IsTwoByteLead(byte) && size - i >= 2 && IsContinuation(bytes[i + 1]))
            {
                *out++ = static_cast<char32_t>((byte & 0x1Fu) << 6 | (bytes[i + 1] & 0x3Fu));
                i += 2;
                continue;
            }
        }
        state = utf8dfa::Step(state, codePoint, byte);
        if (state == utf8dfa::kAccept)
        {
            *out++ = codePoint;
        }
        else if (state == utf8dfa::kReject)
        {
            // The offending byte is consumed with the sequence it broke.
            *out++ = kReplacement;
            state = utf8dfa::kAccept;
        }
        ++i;
    }
    // A sequence still open here was cut off by the end and is dropped.
    return out;
}

std::uint8_t* utf8::Encode(std::u32string_view text, std::uint8_t* out) noexcept
{
    const char32_t* codePoints = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size)
    {
        // A run of ASCII, then a run of anything else. `out` lags four bytes
        // per code point behind the room it was given.
        const std::size_t run = EncodeAsciiRun(codePoints + i, size - i, out);
        out += run;
        i += run;
        for (; i < size && codePoints[i] >= 0x80; ++i)
        {
            out = EncodeOne(codePoints[i], out);
        }
    }
    return out;
}
