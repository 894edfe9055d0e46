#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

// The bit stream every SA:MP message travels in, with RakNet's layout:
//
//   - bits fill each byte from the most significant bit down;
//   - a number is its little-endian bytes, so a write or read at a byte
//     boundary copies bytes as they lie, and one elsewhere shifts them across
//     the byte boundaries;
//   - a raw run of bits (ReadBits/WriteBits) is packed the same way: its first
//     bit is the most significant bit of the first byte;
//   - a read that needs more bits than are left fails, yields nothing and
//     leaves the read offset where it was, so a short message never reads out
//     of bounds and a caller keeps the values it already had;
//   - a stream over received bytes works on its own copy of them.
//
//     BitStream params(data);            // copy, read offset 0
//     std::uint16_t playerId = 0;
//     if (params.Read(playerId)) ...
//
// The write offset is the number of bits written; truncating it (SetWriteOffset)
// drops the bits after it.
class BitStream
{
public:
    BitStream() = default;
    // A stream holding a copy of `bytes`: all their bits written, read offset 0.
    explicit BitStream(std::span<const std::uint8_t> bytes);
    BitStream(const void* data, std::size_t byteCount);

    // --- Writing (appends at the write offset) ---

    void WriteBit(bool bit);
    // `bitCount` bits from `source`, its first bit the most significant bit
    // of source[0].
    void WriteBits(const std::uint8_t* source, std::size_t bitCount);
    void WriteBytes(const void* source, std::size_t byteCount)
    {
        WriteBits(static_cast<const std::uint8_t*>(source), byteCount * 8);
    }
    // An integer or float as its little-endian bytes.
    template <typename T>
    void Write(T value)
    {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "write a bool with WriteBit");
        std::uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        WriteBytes(bytes, sizeof(T));
    }
    // The compressed form of an unsigned 32-bit value (RakNet's
    // WriteCompressed): 8 bits for 0..15, 12 for 16..255, 19 below 2^16, 26
    // below 2^24, 33 otherwise.
    void WriteCompressed(std::uint32_t value);
    // Every written bit of `other`, from its start.
    void WriteStream(const BitStream& other);
    // Replaces `bitCount` written bits from bit `at` on, in place; false (and
    // nothing changed) when they are not all written.
    bool OverwriteBits(std::size_t at, const std::uint8_t* source, std::size_t bitCount);
    template <typename T>
    bool Overwrite(std::size_t at, T value)
    {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
        std::uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        return OverwriteBits(at, bytes, sizeof(T) * 8);
    }

    // --- Reading (from the read offset; false moves nothing) ---

    bool ReadBit(bool& bit);
    bool ReadBits(std::uint8_t* destination, std::size_t bitCount);
    bool ReadBytes(void* destination, std::size_t byteCount)
    {
        return ReadBits(static_cast<std::uint8_t*>(destination), byteCount * 8);
    }
    template <typename T>
    bool Read(T& value)
    {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "read a bool with ReadBit");
        std::uint8_t bytes[sizeof(T)];
        if (!ReadBytes(bytes, sizeof(T)))
        {
            return false;
        }
        std::memcpy(&value, bytes, sizeof(T));
        return true;
    }
    bool ReadCompressed(std::uint32_t& value);
    // Moves `bitCount` bits from this stream to the end of `destination`.
    bool ReadBitsInto(BitStream& destination, std::size_t bitCount);
    // Skips `bitCount` bits; fails when fewer are left.
    bool IgnoreBits(std::size_t bitCount);

    // --- Offsets and contents ---

    std::size_t BitsWritten() const noexcept
    {
        return bitsWritten_;
    }
    std::size_t BytesUsed() const noexcept
    {
        return (bitsWritten_ + 7) / 8;
    }
    std::size_t ReadOffset() const noexcept
    {
        return readOffset_;
    }
    std::size_t BitsUnread() const noexcept
    {
        return bitsWritten_ - readOffset_;
    }
    // Clamped to the bits written.
    void SetReadOffset(std::size_t bit) noexcept;
    // Truncates (or, with a larger value, keeps) the written bits; the read
    // offset follows if it lay beyond.
    void SetWriteOffset(std::size_t bit);
    void Reset() noexcept;

    // The bytes holding the written bits; the unused low bits of the last
    // byte are zero.
    std::span<const std::uint8_t> Bytes() const noexcept
    {
        return {data_.data(), BytesUsed()};
    }
    const std::uint8_t* Data() const noexcept
    {
        return data_.data();
    }

    // The same bits written (read offsets are not compared).
    friend bool operator==(const BitStream& a, const BitStream& b) noexcept;

private:
    void Reserve(std::size_t bits);

    std::vector<std::uint8_t> data_;
    std::size_t bitsWritten_ = 0;
    std::size_t readOffset_ = 0;
};
