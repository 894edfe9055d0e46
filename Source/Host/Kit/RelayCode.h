#pragma once

#include "Host/Public/Signature.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kit
{
    // What a relay hands its calls to: a native function
    //   std::uint64_t __cdecl callback(void* context, std::uint32_t ecx, const std::uint32_t* stackArguments)
    // whose EDX:EAX result is returned to the hooked function's caller.
    struct RelaySpec
    {
        host::Convention convention = host::Convention::Cdecl;
        // Bytes of the hooked function's stack arguments: what stdcall and
        // thiscall remove on return.
        std::uint32_t stackArgumentBytes = 0;
        std::uint32_t callback = 0;
        std::uint32_t context = 0;
    };

    // Room to reserve for a relay.
    inline constexpr std::size_t kRelayCapacity = 48;

    // The first bytes of a relay: a 5-byte NOP while the hook is active, a jump
    // to the trampoline while it passes calls through. A relay is placed at an
    // 8-byte aligned address so that the switch can be one 64-bit store.
    inline constexpr std::size_t kRelaySlotSize = 5;
    using RelaySlot = std::array<std::uint8_t, kRelaySlotSize>;

    // The relay placed at `relayAddress`, active. It keeps EBX, ESI, EDI and
    // EBP, calls the callback on a 16-byte aligned stack and returns with the
    // convention's stack clean-up. Nothing when the argument bytes cannot be
    // removed by one return (more than 65535).
    std::optional<std::vector<std::uint8_t>> BuildRelay(std::uint32_t relayAddress, const RelaySpec& spec);

    RelaySlot ActiveRelaySlot();
    RelaySlot PassThroughRelaySlot(std::uint32_t relayAddress, std::uint32_t trampolineEntry);
}
