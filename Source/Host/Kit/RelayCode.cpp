#include "Host/Kit/RelayCode.h"

#include "Host/Kit/CodeEmitter.h"

#include <algorithm>
#include <limits>

namespace
{
    // The recommended 5-byte NOP: nop dword [eax+eax*1+0].
    constexpr kit::RelaySlot kLongNop = {0x0F, 0x1F, 0x44, 0x00, 0x00};
}

std::optional<std::vector<std::uint8_t>> kit::BuildRelay(std::uint32_t relayAddress, const RelaySpec& spec)
{
    const std::uint32_t calleeCleanup = spec.convention == host::Convention::Cdecl ? 0 : spec.stackArgumentBytes;
    if (calleeCleanup > std::numeric_limits<std::uint16_t>::max())
    {
        return std::nullopt;
    }

    CodeEmitter relay(relayAddress);
    relay.Bytes(kLongNop);
    relay.Bytes({
        0x55,             // push ebp
        0x89, 0xE5,       // mov ebp, esp
        0x8D, 0x45, 0x08, // lea eax, [ebp+8]     first stack argument
        0x83, 0xE4, 0xF0, // and esp, -16
        0x83, 0xEC, 0x04, // sub esp, 4           three pushes leave it aligned
        0x50,             // push eax             stackArguments
        0x51,             // push ecx             ecx
    });
    relay.PushImm32(spec.context);
    relay.CallTo(spec.callback);
    relay.Bytes({
        0x89, 0xEC, // mov esp, ebp
        0x5D,       // pop ebp
    });
    relay.Ret(static_cast<std::uint16_t>(calleeCleanup));
    return relay.Take();
}

kit::RelaySlot kit::ActiveRelaySlot()
{
    return kLongNop;
}

kit::RelaySlot kit::PassThroughRelaySlot(std::uint32_t relayAddress, std::uint32_t trampolineEntry)
{
    CodeEmitter jump(relayAddress);
    jump.JmpTo(trampolineEntry);
    RelaySlot slot{};
    std::copy_n(jump.Code().begin(), slot.size(), slot.begin());
    return slot;
}
