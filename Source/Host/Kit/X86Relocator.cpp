/*
 * Copies the whole instructions that cover at least a requested number of bytes to a new address
 * and rewrites relative branches so they still reach their targets. A first pass decodes and lays
 * out every instruction, growing short jumps to their rel32 forms. This lets a second pass resolve
 * branches both forward and backward inside the copied span.
 */
#include "Host/Kit/X86Relocator.h"

#include "Host/Kit/CodeEmitter.h"
#include "Host/Kit/X86Decoder.h"

namespace
{
    // One copied instruction, with where it starts in the source and in the copy.
    struct Placed
    {
        kit::Instruction instruction;
        std::uint32_t sourceOffset;
        std::uint32_t destinationOffset;
    };

    bool IsMovable(const kit::Instruction& instruction)
    {
        if (instruction.branch == kit::BranchKind::None)
        {
            return true;
        }
        // Loops and jecxz have no rel32 form to grow into, and a 66-prefixed branch truncates its
        // target to 16 bits, so neither can be moved.
        return instruction.branch != kit::BranchKind::LoopShort && !instruction.operandSize16;
    }

    // Size of an instruction once moved: short branches grow to rel32 forms.
    std::uint32_t MovedLength(const kit::Instruction& instruction)
    {
        switch (instruction.branch)
        {
        case kit::BranchKind::JmpShort:
            // EB rel8 becomes E9 rel32 (5 bytes), and 70-7F rel8 becomes 0F 80-8F rel32 (6 bytes).
            return 5;
        case kit::BranchKind::JccShort:
            return 6;
        default:
            return instruction.length;
        }
    }

    // The new destination of a branch: unchanged when it leaves the copied
    // span, the copy of its target instruction when it stays inside.
    std::optional<std::uint32_t> MovedTarget(std::uint32_t target, std::uint32_t sourceAddress,
                                             std::uint32_t sourceLength, std::uint32_t destinationAddress,
                                             const std::vector<Placed>& placed)
    {
        const std::uint32_t offset = target - sourceAddress;
        if (offset >= sourceLength)
        {
            return target;
        }
        for (const Placed& item : placed)
        {
            if (item.sourceOffset == offset)
            {
                return destinationAddress + item.destinationOffset;
            }
        }
        // A target inside the span that is not the start of an instruction cannot be mapped,
        // because it lands in the middle of one.
        return std::nullopt;
    }
}

std::optional<kit::RelocatedCode> kit::RelocateInstructions(std::span<const std::uint8_t> source,
                                                            std::uint32_t sourceAddress,
                                                            std::uint32_t destinationAddress,
                                                            std::uint32_t minimumLength)
{
    std::vector<Placed> placed;
    std::uint32_t sourceLength = 0;
    std::uint32_t destinationLength = 0;
    // The span ends on an instruction boundary and may run past minimumLength: a 3-byte then a
    // 4-byte instruction cover a minimum of 5 with a sourceLength of 7.
    while (sourceLength < minimumLength)
    {
        const std::optional<Instruction> instruction = DecodeInstruction(source.subspan(sourceLength));
        if (!instruction || !IsMovable(*instruction))
        {
            return std::nullopt;
        }
        placed.push_back({*instruction, sourceLength, destinationLength});
        sourceLength += instruction->length;
        destinationLength += MovedLength(*instruction);
    }

    CodeEmitter emitter(destinationAddress);
    for (const Placed& item : placed)
    {
        const Instruction& instruction = item.instruction;
        const auto original = source.subspan(item.sourceOffset, instruction.length);
        if (instruction.branch == BranchKind::None)
        {
            emitter.Bytes(original);
            continue;
        }

        const std::uint32_t target = instruction.BranchTarget(sourceAddress + item.sourceOffset);
        const std::optional<std::uint32_t> moved =
            MovedTarget(target, sourceAddress, sourceLength, destinationAddress, placed);
        if (!moved)
        {
            return std::nullopt;
        }

        switch (instruction.branch)
        {
        case BranchKind::JmpShort:
            emitter.JmpTo(*moved);
            break;
        case BranchKind::JccShort:
            emitter.JccTo(instruction.condition, *moved);
            break;
        default:
        {
            // A rel32 form: the same bytes (prefixes included) with a new displacement.
            const std::uint32_t at = emitter.Here();
            // Prefixes and opcode are copied up to the displacement, then a new rel32 is computed
            // from the copy's address and the instruction's unchanged length.
            emitter.Bytes(original.first(instruction.relativeOffset));
            emitter.Imm32(Relative32(at, instruction.length, *moved));
            break;
        }
        }
    }
    // sourceLength tells the caller where execution resumes in the original code.
    return RelocatedCode{emitter.Take(), sourceLength};
}
