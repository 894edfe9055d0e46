/*
 * Keeps one read-write block of game memory and reuses it, replacing it only when bytes outgrow
 * it.
 */
#include "Shared/Public/GameBuffer.h"

#include "Host/Public/Memory.h"

#include <algorithm>
#include <new>

namespace
{
    constexpr std::size_t kSmallest = 4096;
}

GameBuffer::~GameBuffer()
{
    if (address_ != 0)
    {
        host::memory::Free(address_);
    }
}

GameAddress GameBuffer::Assign(std::span<const std::uint8_t> bytes)
{
    if (address_ == 0 || bytes.size() > capacity_)
    {
        // Growth takes the largest of 4096, the request and double the old capacity: 5000 bytes
        // into a 4096-byte block gives 8192.
        const std::size_t capacity = std::max({kSmallest, bytes.size(), capacity_ * 2});
        const GameAddress grown = host::memory::Allocate(capacity, host::memory::kReadWrite);
        if (grown == 0)
        {
            throw std::bad_alloc();
        }
        // The old block is freed only once the new one exists.
        if (address_ != 0)
        {
            host::memory::Free(address_);
        }
        address_ = grown;
        capacity_ = capacity;
    }
    if (!bytes.empty())
    {
        host::memory::WriteBytes(address_, bytes.data(), bytes.size());
    }
    return address_;
}
