/*
 * Implements an owned byte block whose data_ stays null at size zero. The sized constructor
 * zero-fills, while ForOverwrite leaves bytes uninitialised for the copying paths, which then fill
 * every byte. Writes go through CheckRange, which throws std::out_of_range before any byte
 * changes.
 */
#include "Shared/Public/Buffer.h"

#include <stdexcept>
#include <utility>

// make_unique value-initialises the array, so every byte starts at zero.
Buffer::Buffer(std::size_t size)
    : data_(size == 0 ? nullptr : std::make_unique<std::uint8_t[]>(size)), size_(size)
{
}

Buffer::Buffer(const void* bytes, std::size_t size)
    : Buffer(ForOverwrite(size))
{
    // Skipped at zero, so memcpy never receives the null pointer an empty buffer holds.
    if (size != 0)
    {
        std::memcpy(data_.get(), bytes, size);
    }
}

Buffer Buffer::ForOverwrite(std::size_t size)
{
    Buffer buffer;
    if (size != 0)
    {
        buffer.data_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        buffer.size_ = size;
    }
    return buffer;
}

Buffer::Buffer(const Buffer& other)
    : Buffer(other.data_.get(), other.size_)
{
}

Buffer::Buffer(Buffer&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0))
{
}

Buffer& Buffer::operator=(const Buffer& other)
{
    // The copy is built before move-assignment, so a failed allocation leaves this buffer
    // unchanged.
    if (this != &other)
    {
        *this = Buffer(other);
    }
    return *this;
}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    return *this;
}

void Buffer::WriteBytes(std::size_t offset, const void* bytes, std::size_t size)
{
    CheckRange(offset, size);
    if (size != 0)
    {
        std::memcpy(data_.get() + offset, bytes, size);
    }
}

void Buffer::CheckRange(std::size_t offset, std::size_t size) const
{
    // Written so that a huge offset cannot wrap around.
    if (offset > size_ || size > size_ - offset)
    {
        throw std::out_of_range("offset in Buffer is out of range");
    }
}
