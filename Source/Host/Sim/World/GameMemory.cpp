/*
 * Allocates read-write game memory for simulated objects and for call arguments, turning a zero
 * address from the allocator into std::bad_alloc. GameBytes owns exactly one such allocation and
 * frees it when destroyed.
 */
#include "Host/Sim/World/GameMemory.h"

#include "Host/Public/Memory.h"

#include <new>

namespace host::sim
{
    GameAddress AllocateObject(std::size_t size)
    {
        const GameAddress object = memory::Allocate(size, memory::kReadWrite);
        if (object == 0)
        {
            throw std::bad_alloc();
        }
        return object;
    }

    GameBytes::GameBytes(std::span<const std::uint8_t> bytes)
    {
        // Even no bytes get an address of their own.
        address_ = AllocateObject(bytes.empty() ? 1 : bytes.size());
        // Only bytes.size() bytes are written, so the single byte an empty span gets stays as
        // allocated.
        memory::WriteBytes(address_, bytes.data(), bytes.size());
    }

    GameBytes::GameBytes(std::string_view text)
    {
        address_ = memory::AllocateText(text);
        if (address_ == 0)
        {
            throw std::bad_alloc();
        }
    }

    GameBytes::~GameBytes()
    {
        // Copying is deleted, so each allocation is freed by exactly one owner.
        memory::Free(address_);
    }
}
