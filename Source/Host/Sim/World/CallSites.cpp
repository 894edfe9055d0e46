/*
 * Reads and writes the x86 call and jump bytes of the simulated game's code. Following a site
 * decodes its target, so a rewritten site leads wherever its new bytes point. Writes change page
 * protection only for their own duration.
 */
#include "Host/Sim/World/CallSites.h"

#include "Host/Public/Memory.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace host::sim
{
    GameAddress FollowCallSite(GameAddress site)
    {
        // An empty result means the bytes are no call the decoder knows; that is an error of the
        // simulation, thrown as std::logic_error with the site's address.
        const std::optional<GameAddress> target = code::ReadCallTarget(site);
        if (!target)
        {
            throw std::logic_error(fmt::format("the simulated game cannot follow the code at {:#010x}", site));
        }
        return *target;
    }

    bool Redirected(GameAddress start)
    {
        // Only the first byte is checked for the E9 opcode.
        return memory::Read<std::uint8_t>(start) == opcodes::kJumpRelative;
    }

    void WriteCode(GameAddress address, std::span<const std::uint8_t> bytes)
    {
        // The pages are made writable only for the write, then get back what they had. If Protect
        // reports no earlier protection, they become execute-read.
        const auto previous = memory::Protect(address, bytes.size(), memory::kExecuteReadWrite);
        memory::WriteBytes(address, bytes.data(), bytes.size());
        memory::Protect(address, bytes.size(), previous.value_or(memory::kExecuteRead));
    }

    void WriteCodeWord(GameAddress address, std::uint32_t value)
    {
        const std::array<std::uint8_t, 4> bytes = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                                   static_cast<std::uint8_t>(value >> 16),
                                                   static_cast<std::uint8_t>(value >> 24)};
        WriteCode(address, bytes);
    }

    void WriteRelativeCall(GameAddress site, GameAddress target)
    {
        std::array<std::uint8_t, opcodes::kRelativeLength> call{opcodes::kCallRelative};
        // The displacement counts from the end of the 5-byte call: a call at 0x401000 to 0x402000
        // gets 0xFFB. Backward targets wrap to large unsigned values, which the CPU reads as
        // negative.
        const std::uint32_t displacement = target - (site + opcodes::kRelativeLength);
        std::memcpy(call.data() + 1, &displacement, sizeof(displacement));
        WriteCode(site, call);
    }
}
