#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameFunction.h"
#include "Host/Public/Memory.h"

#include <cstdint>
#include <optional>

namespace host
{
    namespace opcodes
    {
        // E8 rel32: call the address `rel32` bytes after the instruction.
        constexpr std::uint8_t kCallRelative = 0xE8;
        // E9 rel32: jump the same way.
        constexpr std::uint8_t kJumpRelative = 0xE9;
        // FF 15 [disp32]: call the address stored at disp32 (how imported
        // functions are called).
        constexpr std::uint8_t kIndirectGroup = 0xFF;
        constexpr std::uint8_t kCallThroughMemory = 0x15;
        constexpr std::uint8_t kNop = 0x90;

        constexpr std::uint32_t kRelativeLength = 5;
        constexpr std::uint32_t kCallThroughMemoryLength = 6;
    }

    namespace code
    {
        // The address the call or jump at `site` goes to: an E8/E9 with a
        // 32-bit displacement, or an FF 15 whose memory operand holds the
        // address. Nothing when the bytes there are none of these.
        inline std::optional<GameAddress> ReadCallTarget(GameAddress site)
        {
            const auto opcode = memory::Read<std::uint8_t>(site);
            if (opcode == opcodes::kCallRelative || opcode == opcodes::kJumpRelative)
            {
                return site + opcodes::kRelativeLength + memory::Read<std::uint32_t>(site + 1);
            }
            if (opcode == opcodes::kIndirectGroup && memory::Read<std::uint8_t>(site + 1) == opcodes::kCallThroughMemory)
            {
                return memory::Read<GameAddress>(memory::Read<GameAddress>(site + 2));
            }
            return std::nullopt;
        }
    }

    // A call instruction in the game's code whose callee has the signature
    // Sig. Patches redirect such sites to functions of the same signature.
    template <typename S>
    struct CallSite
    {
        using Sig = S;

        GameAddress address = 0;

        // What the site calls now, if its bytes are a call the reader knows.
        std::optional<GameFunction<Sig>> Target() const
        {
            const std::optional<GameAddress> target = code::ReadCallTarget(address);
            if (!target)
            {
                return std::nullopt;
            }
            return GameFunction<Sig>{*target};
        }
    };
}
