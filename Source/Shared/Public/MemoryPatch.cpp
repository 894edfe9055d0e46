#include "Shared/Public/MemoryPatch.h"

#include "Host/Public/Memory.h"

#include <array>
#include <cstring>
#include <vector>

namespace patch
{
    bool WriteBytes(GameAddress address, std::span<const std::uint8_t> bytes)
    {
        if (bytes.empty())
        {
            return true;
        }
        const auto previous = host::memory::Protect(address, bytes.size(), host::memory::kExecuteReadWrite);
        if (!previous)
        {
            return false;
        }
        host::memory::WriteBytes(address, bytes.data(), bytes.size());
        host::memory::Protect(address, bytes.size(), *previous);
        host::memory::FlushInstructionCache(address, bytes.size());
        return true;
    }

    bool FillWithNop(GameAddress address, std::size_t count)
    {
        const std::vector<std::uint8_t> nops(count, 0x90);
        return WriteBytes(address, nops);
    }

    bool WriteCall(GameAddress address, GameAddress target)
    {
        std::array<std::uint8_t, 5> call{0xE8};
        const std::uint32_t displacement = target - (address + 5);
        std::memcpy(call.data() + 1, &displacement, sizeof(displacement));
        return WriteBytes(address, call);
    }

    bool WriteByte(GameAddress address, std::uint8_t value)
    {
        return WriteBytes(address, std::span<const std::uint8_t>(&value, 1));
    }
}
