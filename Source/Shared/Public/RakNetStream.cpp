/*
 * Reads and writes samp::RakNetBitStream objects in game memory field by field, through
 * host::memory at the struct's offsets. RakNetStreamView copies the used bits into a BitStream. It
 * writes a rewritten stream back only into the buffer the object already has. RakNetStreamObject
 * builds such an object itself, placing the bits either in the inline stackData or in a separate
 * heap buffer, and frees both when it is destroyed.
 */
#include "Shared/Public/RakNetStream.h"

#include "Host/Public/Memory.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace
{
    using samp::RakNetBitStream;

    template <typename T>
    T ReadField(GameAddress object, std::size_t offset)
    {
        return host::memory::Read<T>(object + static_cast<GameAddress>(offset));
    }

    template <typename T>
    void WriteField(GameAddress object, std::size_t offset, const T& value)
    {
        host::memory::Write<T>(object + static_cast<GameAddress>(offset), value);
    }

    // Capacity of the inline buffer in bits. A stream that uses more than this needs a heap
    // buffer.
    constexpr std::int32_t kInlineBits = sizeof(RakNetBitStream::stackData) * 8;
}

BitStream RakNetStreamView::Read() const
{
    // A negative bit count is read as 0, and a null data pointer also yields zero bytes. For
    // example, 13 bits used gives 2 bytes.
    const auto bits = std::max(ReadField<std::int32_t>(object_, offsetof(RakNetBitStream, numberOfBitsUsed)), 0);
    const auto data = ReadField<GameAddress>(object_, offsetof(RakNetBitStream, data));
    const std::size_t bytes = data == 0 ? 0 : (static_cast<std::size_t>(bits) + 7) / 8;
    std::vector<std::uint8_t> copy(bytes);
    if (bytes != 0)
    {
        host::memory::ReadBytes(data, copy.data(), bytes);
    }
    BitStream stream;
    // Only the bits used: the rest of the last byte may hold anything.
    stream.WriteBits(copy.data(), bytes == 0 ? 0 : static_cast<std::size_t>(bits));
    // A negative read offset becomes 0.
    stream.SetReadOffset(static_cast<std::size_t>(std::max(ReadOffset(), 0)));
    return stream;
}

std::int32_t RakNetStreamView::ReadOffset() const
{
    return ReadField<std::int32_t>(object_, offsetof(RakNetBitStream, readOffset));
}

void RakNetStreamView::SetReadOffset(std::int32_t bit) const
{
    WriteField(object_, offsetof(RakNetBitStream, readOffset), bit);
}

bool RakNetStreamView::Replace(const BitStream& bits) const
{
    const auto allocated = ReadField<std::int32_t>(object_, offsetof(RakNetBitStream, numberOfBitsAllocated));
    const auto data = ReadField<GameAddress>(object_, offsetof(RakNetBitStream, data));
    // Fails when there is no buffer, when the allocated count is negative, or when the new bits
    // exceed numberOfBitsAllocated. The data pointer and allocation are never changed here, so
    // capacity cannot grow.
    if (data == 0 || allocated < 0 || bits.BitsWritten() > static_cast<std::size_t>(allocated))
    {
        return false;
    }
    if (bits.BytesUsed() != 0)
    {
        host::memory::WriteBytes(data, bits.Data(), bits.BytesUsed());
    }
    WriteField(object_, offsetof(RakNetBitStream, numberOfBitsUsed), static_cast<std::int32_t>(bits.BitsWritten()));
    // Pulls the read offset back to the new length so it never points past the bits used.
    const auto readOffset = ReadOffset();
    if (readOffset > static_cast<std::int32_t>(bits.BitsWritten()))
    {
        SetReadOffset(static_cast<std::int32_t>(bits.BitsWritten()));
    }
    return true;
}

RakNetStreamObject::RakNetStreamObject(const BitStream& bits)
{
    object_ = host::memory::Allocate(sizeof(RakNetBitStream), host::memory::kReadWrite);
    if (object_ == 0)
    {
        throw std::bad_alloc();
    }
    const auto used = static_cast<std::int32_t>(bits.BitsWritten());
    GameAddress data = object_ + static_cast<GameAddress>(offsetof(RakNetBitStream, stackData));
    std::int32_t allocated = kInlineBits;
    // A stream of at most kInlineBits stays inline. A longer one gets a heap buffer of exactly
    // BytesUsed bytes, so allocated becomes BytesUsed * 8.
    if (used > kInlineBits)
    {
        heapBuffer_ = host::memory::Allocate(bits.BytesUsed(), host::memory::kReadWrite);
        if (heapBuffer_ == 0)
        {
            // The object is freed here because the destructor does not run when the constructor
            // throws.
            host::memory::Free(object_);
            throw std::bad_alloc();
        }
        data = heapBuffer_;
        allocated = static_cast<std::int32_t>(bits.BytesUsed() * 8);
    }
    WriteField(object_, offsetof(RakNetBitStream, numberOfBitsUsed), used);
    WriteField(object_, offsetof(RakNetBitStream, numberOfBitsAllocated), allocated);
    WriteField(object_, offsetof(RakNetBitStream, readOffset), std::int32_t{0});
    WriteField(object_, offsetof(RakNetBitStream, data), data);
    // copyData is set only when the bits live in the separate heap buffer.
    WriteField(object_, offsetof(RakNetBitStream, copyData), heapBuffer_ != 0);
    if (bits.BytesUsed() != 0)
    {
        host::memory::WriteBytes(data, bits.Data(), bits.BytesUsed());
    }
}

// Frees the heap buffer, if there is one, before the object itself.
RakNetStreamObject::~RakNetStreamObject()
{
    if (heapBuffer_ != 0)
    {
        host::memory::Free(heapBuffer_);
    }
    host::memory::Free(object_);
}
