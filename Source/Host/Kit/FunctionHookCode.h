#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kit
{
    // How a function target is patched and where its original code stays
    // reachable.
    struct FunctionHookPlan
    {
        // Written over the start of the target.
        std::vector<std::uint8_t> patch;
        // Placed at the trampoline address; empty when the target is a call site.
        std::vector<std::uint8_t> trampoline;
        // Calling this runs the hooked code as it was before the patch.
        std::uint32_t trampolineEntry = 0;
    };

    // Room to reserve for a trampoline: the moved instructions (at most 19
    // source bytes, short branches widened) and the jump back.
    inline constexpr std::size_t kTrampolineCapacity = 64;

    // Plans the hook of the code at `target`, whose bytes are `targetBytes`
    // (up to kHookCodeWindow of them: the instructions to move and the rest of
    // the function), sending calls to `relay`.
    //
    // A function entry gets a jump to the relay over whole instructions (NOPs
    // after the jump up to their end); the trampoline at `trampolineAddress`
    // runs those instructions and jumps back after them. A relative call site
    // (first byte E8) keeps its opcode and only gets a new displacement; the
    // trampoline is then the function it called, and no code is generated.
    // Nothing when the target's first instructions cannot be moved, or when
    // later code of the function branches back into them
    // (FindBranchIntoDisplaced).
    std::optional<FunctionHookPlan> PlanFunctionHook(std::uint32_t target, std::span<const std::uint8_t> targetBytes,
                                                     std::uint32_t relay, std::uint32_t trampolineAddress);
}
