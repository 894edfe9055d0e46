#pragma once

#include "Shared/Public/BitStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Small helpers for looking at messages as bits.
namespace message_bits
{
    template <typename Message>
    BitStream Written(const Message& message)
    {
        BitStream stream;
        message.Write(stream);
        return stream;
    }

    // `bitCount` bits of `stream` from bit `at`, packed from the most
    // significant bit of the first byte; empty when they are not all there.
    inline std::vector<std::uint8_t> BitsAt(const BitStream& stream, std::size_t at, std::size_t bitCount)
    {
        BitStream copy = stream;
        copy.SetReadOffset(at);
        std::vector<std::uint8_t> bits((bitCount + 7) / 8);
        if (copy.ReadOffset() != at || !copy.ReadBits(bits.data(), bitCount))
        {
            return {};
        }
        return bits;
    }

    template <typename T>
    std::vector<std::uint8_t> LittleEndian(T value)
    {
        std::vector<std::uint8_t> bytes(sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T));
        return bytes;
    }

    inline std::vector<std::uint8_t> Bytes(const std::string& text)
    {
        return {text.begin(), text.end()};
    }

    // The first `bitCount` bits of `stream`.
    inline BitStream Truncated(const BitStream& stream, std::size_t bitCount)
    {
        BitStream copy = stream;
        copy.SetWriteOffset(bitCount);
        return copy;
    }
}
