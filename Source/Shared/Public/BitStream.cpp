/*
 * Keeps bits in a growable byte vector, packed from each byte's most significant bit, with a write
 * offset (bitsWritten_) and a read offset that never passes it. Writes reserve space and then OR
 * bits in through CopyBits, which relies on every byte past the written bits being zero. Reserve,
 * SetWriteOffset, Reset and OverwriteBits each keep that rule. Reads check BitsUnread before
 * copying and advancing.
 */
#include "Shared/Public/BitStream.h"

#include <algorithm>
#include <bit>

namespace
{
    // The 8 bits from bit `bit` on of `source` (`size` bytes); bits past the
    // end read as zero.
    std::uint8_t LoadByte(const std::uint8_t* source, std::size_t size, std::size_t bit)
    {
        // Example: bit 13 is byte 1 with shift 5. The result is the low 3 bits of byte 1 followed
        // by the top 5 bits of byte 2.
        const std::size_t index = bit / 8;
        const unsigned shift = bit % 8;
        const unsigned high = index < size ? source[index] : 0;
        if (shift == 0)
        {
            return static_cast<std::uint8_t>(high);
        }
        const unsigned low = index + 1 < size ? source[index + 1] : 0;
        return static_cast<std::uint8_t>((high << shift) | (low >> (8 - shift)));
    }

    // ORs the top `count` bits of `value` (the others zero) in at bit `bit`.
    void StoreBits(std::uint8_t* destination, std::size_t bit, std::uint8_t value, unsigned count)
    {
        const std::size_t index = bit / 8;
        const unsigned shift = bit % 8;
        // Bits go on to the next byte only when shift + count passes 8: count 3 at shift 6 spills
        // one bit.
        destination[index] |= static_cast<std::uint8_t>(value >> shift);
        if (shift + count > 8)
        {
            destination[index + 1] |= static_cast<std::uint8_t>(value << (8 - shift));
        }
    }

    std::uint64_t BigEndian64(const std::uint8_t* bytes)
    {
        std::uint64_t word = 0;
        // memcpy reads the 8 bytes without an aligned load. Swapping on little-endian hosts makes
        // the first byte the most significant.
        std::memcpy(&word, bytes, sizeof(word));
        if constexpr (std::endian::native == std::endian::little)
        {
            word = __builtin_bswap64(word);
        }
        return word;
    }

    // The 64 bits from bit `bit` on, the first one most significant; bits past
    // the end read as zero.
    std::uint64_t LoadWord(const std::uint8_t* source, std::size_t size, std::size_t bit)
    {
        const std::size_t index = bit / 8;
        const unsigned shift = bit % 8;
        std::uint8_t spare[9] = {};
        const std::uint8_t* bytes = source + index;
        // With fewer than nine bytes left, they are copied into the zeroed spare. The 8-byte load
        // and bytes[8] then stay inside a buffer and read zero past the end.
        if (size - index < 9)
        {
            std::memcpy(spare, bytes, size - index);
            bytes = spare;
        }
        const std::uint64_t word = BigEndian64(bytes);
        return shift == 0 ? word : (word << shift) | (bytes[8] >> (8 - shift));
    }

    // ORs the 64 bits of `word` in at bit `bit`; the bytes they touch exist.
    void StoreWord(std::uint8_t* destination, std::size_t bit, std::uint64_t word)
    {
        const std::size_t index = bit / 8;
        const unsigned shift = bit % 8;
        // Reads the eight target bytes, ORs in the top 64 - shift bits of word and writes them
        // back in big-endian order. The lowest shift bits of word go into the ninth byte.
        std::uint64_t head = BigEndian64(destination + index) | (word >> shift);
        if constexpr (std::endian::native == std::endian::little)
        {
            head = __builtin_bswap64(head);
        }
        std::memcpy(destination + index, &head, sizeof(head));
        if (shift != 0)
        {
            destination[index + 8] |= static_cast<std::uint8_t>(word << (8 - shift));
        }
    }

    // Copies `count` bits; the destination bits are zero beforehand.
    void CopyBits(const std::uint8_t* source, std::size_t sourceSize, std::size_t sourceBit, std::uint8_t* destination,
                  std::size_t destinationBit, std::size_t count)
    {
        std::size_t done = 0;
        // With both offsets byte-aligned, whole bytes are copied directly. Otherwise 64-bit chunks
        // and then single bytes are shifted into place. Either way, fewer than 8 bits remain for
        // the tail.
        if (sourceBit % 8 == 0 && destinationBit % 8 == 0)
        {
            const std::size_t bytes = count / 8;
            if (bytes != 0)
            {
                std::memcpy(destination + destinationBit / 8, source + sourceBit / 8, bytes);
            }
            done = bytes * 8;
        }
        else
        {
            for (; done + 64 <= count; done += 64)
            {
                StoreWord(destination, destinationBit + done, LoadWord(source, sourceSize, sourceBit + done));
            }
            for (; done + 8 <= count; done += 8)
            {
                StoreBits(destination, destinationBit + done, LoadByte(source, sourceSize, sourceBit + done), 8);
            }
        }
        if (done < count)
        {
            const unsigned rest = static_cast<unsigned>(count - done);
            // Keeps only the top rest bits of the last source byte: rest 3 gives mask 0xE0, so
            // bits past the count are never ORed in.
            const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
            StoreBits(destination, destinationBit + done, LoadByte(source, sourceSize, sourceBit + done) & mask, rest);
        }
    }
}

BitStream::BitStream(std::span<const std::uint8_t> bytes) : data_(bytes.begin(), bytes.end()), bitsWritten_(bytes.size() * 8)
{
}

BitStream::BitStream(const void* data, std::size_t byteCount)
    : BitStream(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), byteCount))
{
}

void BitStream::Reserve(std::size_t bits)
{
    // Bytes needed for the current bits plus the new ones. Growing to at least twice the size
    // keeps a run of small writes from resizing each time.
    const std::size_t bytes = (bitsWritten_ + bits + 7) / 8;
    if (bytes > data_.size())
    {
        // New bytes are zero, which the writes rely on.
        data_.resize(std::max(bytes, data_.size() * 2));
    }
}

void BitStream::WriteBit(bool bit)
{
    Reserve(1);
    if (bit)
    {
        data_[bitsWritten_ / 8] |= static_cast<std::uint8_t>(0x80 >> (bitsWritten_ % 8));
    }
    ++bitsWritten_;
}

void BitStream::WriteBits(const std::uint8_t* source, std::size_t bitCount)
{
    if (bitCount == 0)
    {
        return;
    }
    Reserve(bitCount);
    CopyBits(source, (bitCount + 7) / 8, 0, data_.data(), bitsWritten_, bitCount);
    bitsWritten_ += bitCount;
}

void BitStream::WriteCompressed(std::uint32_t value)
{
    std::uint8_t bytes[4];
    // Example: 0x1234 writes 1 and 1 for the zero bytes 3 and 2, then a 0 and its two low bytes,
    // 19 bits in all.
    std::memcpy(bytes, &value, sizeof(bytes));
    // The high bytes, most significant first: a 1 for each zero byte; at the
    // first non-zero one a 0, then the bytes up to it from the lowest.
    for (int high = 3; high > 0; --high)
    {
        if (bytes[high] == 0)
        {
            WriteBit(true);
            continue;
        }
        WriteBit(false);
        WriteBytes(bytes, static_cast<std::size_t>(high) + 1);
        return;
    }
    // All three high bytes were zero. A value below 16 writes a 1 and its low nibble (3 + 1 + 4 =
    // 8 bits); any other value writes a 0 and the byte (12 bits).
    if ((bytes[0] & 0xF0) == 0)
    {
        WriteBit(true);
        const auto nibble = static_cast<std::uint8_t>(bytes[0] << 4);
        WriteBits(&nibble, 4);
    }
    else
    {
        WriteBit(false);
        WriteBytes(bytes, 1);
    }
}

void BitStream::WriteStream(const BitStream& other)
{
    if (other.bitsWritten_ == 0)
    {
        return;
    }
    Reserve(other.bitsWritten_);
    CopyBits(other.data_.data(), other.BytesUsed(), 0, data_.data(), bitsWritten_, other.bitsWritten_);
    bitsWritten_ += other.bitsWritten_;
}

bool BitStream::OverwriteBits(std::size_t at, const std::uint8_t* source, std::size_t bitCount)
{
    if (at > bitsWritten_ || bitsWritten_ - at < bitCount)
    {
        return false;
    }
    for (std::size_t bit = at; bit < at + bitCount; ++bit)
    {
        // CopyBits only ORs, so the target bits are cleared first; the bits around the range stay
        // as they are.
        data_[bit / 8] &= static_cast<std::uint8_t>(~(0x80u >> (bit % 8)));
    }
    CopyBits(source, (bitCount + 7) / 8, 0, data_.data(), at, bitCount);
    return true;
}

bool BitStream::ReadBit(bool& bit)
{
    if (BitsUnread() < 1)
    {
        return false;
    }
    bit = (data_[readOffset_ / 8] & (0x80 >> (readOffset_ % 8))) != 0;
    ++readOffset_;
    return true;
}

bool BitStream::ReadBits(std::uint8_t* destination, std::size_t bitCount)
{
    if (BitsUnread() < bitCount)
    {
        return false;
    }
    if (bitCount == 0)
    {
        return true;
    }
    // The destination is zeroed because CopyBits ORs into it.
    std::memset(destination, 0, (bitCount + 7) / 8);
    CopyBits(data_.data(), BytesUsed(), readOffset_, destination, 0, bitCount);
    readOffset_ += bitCount;
    return true;
}

bool BitStream::ReadCompressed(std::uint32_t& value)
{
    const std::size_t start = readOffset_;
    std::uint8_t bytes[4] = {};
    for (int high = 3; high > 0; --high)
    {
        bool zero = false;
        if (!ReadBit(zero))
        {
            // Each failure restores start, because the flag bits already read have moved the
            // offset.
            readOffset_ = start;
            return false;
        }
        if (!zero)
        {
            if (!ReadBytes(bytes, static_cast<std::size_t>(high) + 1))
            {
                readOffset_ = start;
                return false;
            }
            std::memcpy(&value, bytes, sizeof(value));
            return true;
        }
    }
    bool small = false;
    bool read = ReadBit(small);
    if (read && small)
    {
        std::uint8_t nibble = 0;
        read = ReadBits(&nibble, 4);
        // ReadBits leaves the 4 bits at the top of nibble, so shifting down gives 0..15 and undoes
        // WriteCompressed's shift.
        bytes[0] = static_cast<std::uint8_t>(nibble >> 4);
    }
    else if (read)
    {
        read = ReadBytes(bytes, 1);
    }
    if (!read)
    {
        readOffset_ = start;
        return false;
    }
    value = bytes[0];
    return true;
}

bool BitStream::ReadBitsInto(BitStream& destination, std::size_t bitCount)
{
    if (BitsUnread() < bitCount)
    {
        return false;
    }
    if (bitCount == 0)
    {
        return true;
    }
    destination.Reserve(bitCount);
    // Appends at destination's write offset, which relies on destination's bytes past its written
    // bits being zero.
    CopyBits(data_.data(), BytesUsed(), readOffset_, destination.data_.data(), destination.bitsWritten_, bitCount);
    destination.bitsWritten_ += bitCount;
    readOffset_ += bitCount;
    return true;
}

bool BitStream::IgnoreBits(std::size_t bitCount)
{
    if (BitsUnread() < bitCount)
    {
        return false;
    }
    readOffset_ += bitCount;
    return true;
}

void BitStream::SetReadOffset(std::size_t bit) noexcept
{
    readOffset_ = std::min(bit, bitsWritten_);
}

void BitStream::SetWriteOffset(std::size_t bit)
{
    if (bit >= bitsWritten_)
    {
        return;
    }
    // Clear what is dropped, so later writes can OR their bits in.
    const std::size_t firstByte = bit / 8;
    if (bit % 8 != 0)
    {
        // Example: bit 13 keeps the top 5 bits of byte 1 (mask 0xF8) and zeroes bytes 2 up to the
        // old BytesUsed.
        data_[firstByte] &= static_cast<std::uint8_t>(0xFF << (8 - bit % 8));
    }
    const std::size_t clearFrom = (bit + 7) / 8;
    std::fill(data_.begin() + static_cast<std::ptrdiff_t>(clearFrom),
              data_.begin() + static_cast<std::ptrdiff_t>(BytesUsed()), std::uint8_t{0});
    bitsWritten_ = bit;
    readOffset_ = std::min(readOffset_, bitsWritten_);
}

void BitStream::Reset() noexcept
{
    // Zeroes the whole buffer, not just the used bytes, so the zero rule holds while the vector
    // keeps its size.
    std::fill(data_.begin(), data_.end(), std::uint8_t{0});
    bitsWritten_ = 0;
    readOffset_ = 0;
}

bool operator==(const BitStream& a, const BitStream& b) noexcept
{
    // Equal bit counts mean equal BytesUsed, so b has as many bytes. The zeroed low bits of the
    // last byte make a byte compare exact for the bits.
    return a.bitsWritten_ == b.bitsWritten_ && std::equal(a.data_.begin(), a.data_.begin() + a.BytesUsed(),
                                                          b.data_.begin());
}
