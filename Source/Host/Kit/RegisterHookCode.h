#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kit
{
    // The block PUSHAD leaves on the stack, lowest address first.
    struct PushadBlock
    {
        std::uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
    };
    static_assert(sizeof(PushadBlock) == 32);

    struct RegisterHookPlan
    {
        // Written over the hooked instruction: a jump to the stub, NOPs up to the
        // end of the displaced instructions.
        std::vector<std::uint8_t> patch;
        std::vector<std::uint8_t> stub;
    };

    // Room to reserve for a stub.
    inline constexpr std::size_t kRegisterStubCapacity = 96;

    // Plans a hook of the instruction at `address` (its bytes and those after it
    // in `code`, up to kHookCodeWindow of them). The stub at `stubAddress` saves the flags and
    // the general registers, calls
    //   void __cdecl callback(void* context, PushadBlock* registers)
    // with DF clear on a 16-byte aligned stack, restores the flags and the
    // registers from the block (so the callback's changes take effect; ESP is
    // the exception, POPAD skips it), runs the displaced instructions and jumps
    // back after them. Nothing when those instructions cannot be moved, or when
    // the code after them branches back into them (FindBranchIntoDisplaced).
    std::optional<RegisterHookPlan> PlanRegisterHook(std::uint32_t address, std::span<const std::uint8_t> code,
                                                     std::uint32_t stubAddress, std::uint32_t callback,
                                                     std::uint32_t context);
}
