/*
 * Implements the patch functions: each builds the bytes to place and passes them to WriteBytes,
 * which opens the span for writing, copies, restores the reported protection and flushes the
 * instruction cache. Calls and jumps share one encoder that differs only in opcode.
 */
#include "Shared/Public/MemoryPatch.h"

#include "Host/Public/Memory.h"

#include <array>
#include <cstring>
#include <vector>

namespace patch
{
    namespace
    {
        bool WriteRelative(std::uint8_t opcode, GameAddress address, GameAddress target)
        {
            std::array<std::uint8_t, host::opcodes::kRelativeLength> instruction{opcode};
            // The displacement counts from the end of the instruction: a call at 0x401000 to
            // 0x402000 stores 0x402000 - 0x401005 = 0xFFB; a backward target wraps to its
            // two's-complement value.
            const std::uint32_t displacement = target - (address + host::opcodes::kRelativeLength);
            std::memcpy(instruction.data() + 1, &displacement, sizeof(displacement));
            return WriteBytes(address, instruction);
        }
    }

    bool WriteBytes(GameAddress address, std::span<const std::uint8_t> bytes)
    {
        // An empty span succeeds without changing protection.
        if (bytes.empty())
        {
            return true;
        }
        const auto previous = host::memory::Protect(address, bytes.size(), host::memory::kExecuteReadWrite);
        // If protection cannot be changed, nothing is written.
        if (!previous)
        {
            return false;
        }
        host::memory::WriteBytes(address, bytes.data(), bytes.size());
        host::memory::Protect(address, bytes.size(), *previous);
        host::memory::FlushInstructionCache(address, bytes.size());
        return true;
    }

    bool WriteByte(GameAddress address, std::uint8_t value)
    {
        return Write<std::uint8_t>(address, value);
    }

    bool FillWithNop(GameAddress address, std::size_t count)
    {
        // A count of zero gives an empty vector, which WriteBytes reports as success.
        const std::vector<std::uint8_t> nops(count, host::opcodes::kNop);
        return WriteBytes(address, nops);
    }

    bool WriteCall(GameAddress address, GameAddress target)
    {
        return WriteRelative(host::opcodes::kCallRelative, address, target);
    }

    bool WriteJump(GameAddress address, GameAddress target)
    {
        return WriteRelative(host::opcodes::kJumpRelative, address, target);
    }

    bool WriteAddress(GameAddress address, GameAddress value)
    {
        return Write<GameAddress>(address, value);
    }

    std::optional<GameAddress> ReadCallTarget(GameAddress site)
    {
        return host::code::ReadCallTarget(site);
    }
}
