#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kit
{
    // Bytes read at a hook target: the instructions the jump displaces and the
    // rest of the function, which is scanned for branches back into them.
    inline constexpr std::size_t kHookCodeWindow = 4096;

    // A hook moves the whole instructions in the first `displacedLength` bytes
    // of `code` (the code at `address`) away and writes its jump over them. A
    // later branch into the middle of that span would land in the jump or its
    // NOP filler. This looks at the code after the span, instruction by
    // instruction up to and including the first return, and gives the address
    // of the first relative branch (jmp, jcc, call, loop, jecxz) whose target
    // lies inside the span other than at `address` itself (that one lands on
    // the jump, as a call of the function would).
    //
    // It sees only what a linear walk sees: the scan also ends at an
    // instruction it cannot decode and at the end of `code` (at most
    // kHookCodeWindow bytes are looked at). Indirect jumps, jump tables, code
    // after the first return and branches from other functions are not found.
    // Branches inside the span itself are the relocator's business.
    std::optional<std::uint32_t> FindBranchIntoDisplaced(std::uint32_t address, std::span<const std::uint8_t> code,
                                                         std::uint32_t displacedLength);
}
