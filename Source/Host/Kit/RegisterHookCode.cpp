#include "Host/Kit/RegisterHookCode.h"

#include "Host/Kit/CodeEmitter.h"
#include "Host/Kit/X86BranchScan.h"
#include "Host/Kit/X86Relocator.h"

namespace
{
    constexpr std::uint32_t kJumpLength = 5;
}

std::optional<kit::RegisterHookPlan> kit::PlanRegisterHook(std::uint32_t address, std::span<const std::uint8_t> code,
                                                           std::uint32_t stubAddress, std::uint32_t callback,
                                                           std::uint32_t context)
{
    CodeEmitter stub(stubAddress);
    stub.Bytes({
        0x60,                   // pushad
        0x9C,                   // pushfd
        0x8D, 0x44, 0x24, 0x04, // lea eax, [esp+4]   the pushad block
        0x89, 0xE3,             // mov ebx, esp       kept by the callee
        0x83, 0xE4, 0xF0,       // and esp, -16
        0x83, 0xEC, 0x08,       // sub esp, 8         two pushes leave it aligned
        0x50,                   // push eax
    });
    stub.PushImm32(context);
    stub.Bytes({0xFC}); // cld
    stub.CallTo(callback);
    stub.Bytes({
        0x89, 0xDC, // mov esp, ebx
        0x9D,       // popfd
        0x61,       // popad
    });

    const std::optional<RelocatedCode> moved = RelocateInstructions(code, address, stub.Here(), kJumpLength);
    if (!moved || FindBranchIntoDisplaced(address, code, moved->sourceLength))
    {
        return std::nullopt;
    }
    stub.Bytes(moved->code);
    stub.JmpTo(address + moved->sourceLength);
    if (stub.Code().size() > kRegisterStubCapacity)
    {
        return std::nullopt;
    }
    return RegisterHookPlan{JumpPatch(address, stubAddress, moved->sourceLength), stub.Take()};
}
