#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kit
{
    struct RelocatedCode
    {
        // The instructions, re-encoded to run at the destination.
        std::vector<std::uint8_t> code;
        // Bytes of whole instructions taken from the source.
        std::uint32_t sourceLength = 0;
    };

    // Copies the whole instructions that cover at least `minimumLength` bytes of
    // `source` (the code at `sourceAddress`) so that they run at
    // `destinationAddress`. Relative branches keep their destinations: short
    // jumps become their rel32 forms, rel32 displacements are recomputed, and a
    // branch into the copied span goes to the copy of its target instruction.
    // Nothing when an instruction is unknown or cut short, or cannot be moved
    // (loop/jecxz, 16-bit branches, a branch into the middle of a copied
    // instruction).
    std::optional<RelocatedCode> RelocateInstructions(std::span<const std::uint8_t> source,
                                                      std::uint32_t sourceAddress,
                                                      std::uint32_t destinationAddress,
                                                      std::uint32_t minimumLength);
}
