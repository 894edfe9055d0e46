#pragma once

#include <cstdint>
#include <optional>
#include <span>

// Length decoding of 32-bit x86 code, enough to move whole instructions: the
// size of every instruction and which of them are relative branches.
namespace kit
{
    // Control transfers whose operand is relative to the next instruction.
    enum class BranchKind : std::uint8_t
    {
        None,
        JmpShort,  // EB rel8
        JccShort,  // 70-7F rel8
        JmpNear,   // E9 rel32
        CallNear,  // E8 rel32
        JccNear,   // 0F 80-8F rel32
        LoopShort, // E0-E3 (loopne, loope, loop, jecxz): rel8 only, no long form
    };

    struct Instruction
    {
        std::uint8_t length = 0;
        BranchKind branch = BranchKind::None;
        // 66 was present: immediates and relative operands are 16-bit, and a
        // branch truncates its target to 16 bits.
        bool operandSize16 = false;
        // Jcc: the condition code (the low nibble of the opcode).
        std::uint8_t condition = 0;
        // RET (C3, C2 imm16) or its far form (CB, CA imm16).
        bool isReturn = false;
        // Relative branches: where the displacement starts and how wide it is.
        std::uint8_t relativeOffset = 0;
        std::uint8_t relativeSize = 0;
        std::int32_t relative = 0;

        // The destination of a relative branch placed at `address`.
        std::uint32_t BranchTarget(std::uint32_t address) const noexcept
        {
            return address + length + static_cast<std::uint32_t>(relative);
        }
    };

    // The longest instruction the processor accepts.
    inline constexpr std::size_t kMaxInstructionLength = 15;

    // Decodes the instruction at the start of `code`. Nothing when the bytes are
    // not a known instruction or are cut short.
    std::optional<Instruction> DecodeInstruction(std::span<const std::uint8_t> code);
}
