/*
 * Walks the code at a hook target one decoded instruction at a time, passes over those that start
 * inside the displaced span, and tests the target of each later relative branch against that span.
 */
#include "Host/Kit/X86BranchScan.h"

#include "Host/Kit/X86Decoder.h"

#include <algorithm>

std::optional<std::uint32_t> kit::FindBranchIntoDisplaced(std::uint32_t address, std::span<const std::uint8_t> code,
                                                          std::uint32_t displacedLength)
{
    const std::size_t end = std::min(code.size(), kHookCodeWindow);
    std::size_t offset = 0;
    while (offset < end)
    {
        const std::optional<Instruction> instruction = DecodeInstruction(code.subspan(offset, end - offset));
        if (!instruction)
        {
            return std::nullopt;
        }
        const std::uint32_t at = address + static_cast<std::uint32_t>(offset);
        const bool later = offset >= displacedLength;
        offset += instruction->length;
        if (!later)
        {
            continue;
        }
        if (instruction->isReturn)
        {
            return std::nullopt;
        }
        if (instruction->branch == BranchKind::None)
        {
            continue;
        }
        std::uint32_t target = instruction->BranchTarget(at);
        if (instruction->operandSize16)
        {
            target &= 0xFFFF;
        }
        // Unsigned wrap sends targets below `address` out of range: with address 0x1000 and length
        // 6, a branch to 0x1003 gives 3 and is reported, while one to 0x0FF0 gives 0xFFFFFFF0 and
        // is not.
        const std::uint32_t into = target - address;
        if (into != 0 && into < displacedLength)
        {
            return at;
        }
    }
    return std::nullopt;
}
