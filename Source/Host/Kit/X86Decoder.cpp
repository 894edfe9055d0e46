/*
 * Finds the length of one 32-bit x86 instruction and whether it is a relative branch or a return,
 * using per-byte format tables. DecodeInstruction consumes prefixes, noting only 66 and 67. It
 * then picks the format from the one-byte, two-byte or three-byte tables, sizes the ModRM, SIB and
 * displacement bytes with AddressingBytes, adds the immediate the format calls for, and lets
 * Classify mark branches and returns. Every read is bounded by the shorter of the span and 15
 * bytes, and running past that bound or reaching an X format yields nothing.
 */
#include "Host/Kit/X86Decoder.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace
{
    // What follows an opcode byte.
    enum Format : std::uint8_t
    {
        N,  // nothing
        M,  // ModRM (with SIB and displacement as it asks)
        MB, // ModRM, imm8
        MZ, // ModRM, imm16/32
        B,  // imm8
        W,  // imm16
        Z,  // imm16/32 (operand size)
        WB, // imm16, imm8 (ENTER)
        O,  // memory offset, 16/32 (address size)
        P,  // far pointer 16:16/16:32 (operand size)
        G3, // ModRM; TEST (/0, /1) adds an immediate of the operand width
        PF, // a prefix
        ES, // 0F escape
        X,  // not an instruction in 32-bit code
    };

    // One-byte opcode map, rows of 16.
    constexpr std::array<Format, 256> kOneByte = {
        M,  M,  M,  M,  B,  Z,  N,  N,  M,  M,  M,  M,  B,  Z,  N,  ES, // 00
        M,  M,  M,  M,  B,  Z,  N,  N,  M,  M,  M,  M,  B,  Z,  N,  N,  // 10
        M,  M,  M,  M,  B,  Z,  PF, N,  M,  M,  M,  M,  B,  Z,  PF, N,  // 20
        M,  M,  M,  M,  B,  Z,  PF, N,  M,  M,  M,  M,  B,  Z,  PF, N,  // 30
        N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  // 40
        N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  // 50
        N,  N,  M,  M,  PF, PF, PF, PF, Z,  MZ, B,  MB, N,  N,  N,  N,  // 60
        B,  B,  B,  B,  B,  B,  B,  B,  B,  B,  B,  B,  B,  B,  B,  B,  // 70
        MB, MZ, MB, MB, M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  // 80
        N,  N,  N,  N,  N,  N,  N,  N,  N,  N,  P,  N,  N,  N,  N,  N,  // 90
        O,  O,  O,  O,  N,  N,  N,  N,  B,  Z,  N,  N,  N,  N,  N,  N,  // A0
        B,  B,  B,  B,  B,  B,  B,  B,  Z,  Z,  Z,  Z,  Z,  Z,  Z,  Z,  // B0
        MB, MB, W,  N,  M,  M,  MB, MZ, WB, N,  W,  N,  N,  B,  N,  N,  // C0
        M,  M,  M,  M,  B,  B,  X,  N,  M,  M,  M,  M,  M,  M,  M,  M,  // D0
        B,  B,  B,  B,  B,  B,  B,  B,  Z,  Z,  P,  B,  N,  N,  N,  N,  // E0
        PF, N,  PF, PF, N,  N,  G3, G3, N,  N,  N,  N,  N,  N,  M,  M,  // F0
    };

    // Two-byte map (0F xx). 0F 38 and 0F 3A lead to the three-byte maps and
    // are handled before this table is consulted.
    constexpr std::array<Format, 256> kTwoByte = {
        M,  M,  M,  M,  X,  N,  N,  N,  N,  N,  X,  N,  X,  M,  N,  MB, // 00
        M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  // 10
        M,  M,  M,  M,  X,  X,  X,  X,  M,  M,  M,  M,  M,  M,  M,  M,  // 20
        N,  N,  N,  N,  N,  N,  X,  N,  X,  X,  X,  X,  X,  X,  X,  X,  // 30
        M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  // 40
        M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  // 50
        M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  // 60
        MB, MB, MB, MB, M,  M,  M,  N,  M,  M,  X,  X,  M,  M,  M,  M,  // 70
        Z,  Z,  Z,  Z,  Z,  Z,  Z,  Z,  Z,  Z,  Z,  Z,  Z,  Z,  Z,  Z,  // 80
        M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  // 90
        N,  N,  N,  M,  MB, M,  X,  X,  N,  N,  N,  M,  MB, M,  M,  M,  // A0
        M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  MB, M,  M,  M,  M,  M,  // B0
        M,  M,  MB, M,  MB, MB, MB, M,  N,  N,  N,  N,  N,  N,  N,  N,  // C0
        M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  // D0
        M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  // E0
        M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  M,  X,  // F0
    };

    using OpcodeSet = std::array<bool, 256>;

    // Builds a 256-entry membership table at compile time from inclusive opcode ranges, so {0x14,
    // 0x15} marks both 0x14 and 0x15.
    constexpr OpcodeSet MakeSet(std::initializer_list<std::pair<int, int>> ranges)
    {
        OpcodeSet set{};
        for (const auto& [first, last] : ranges)
        {
            for (int opcode = first; opcode <= last; ++opcode)
            {
                set[opcode] = true;
            }
        }
        return set;
    }

    // 0F 38 xx: ModRM, no immediate (SSSE3, SSE4.1/4.2, AES, SHA, MOVBE, CRC32, ADX).
    constexpr OpcodeSet kThreeByte38 = MakeSet({
        {0x00, 0x0B}, {0x10, 0x10}, {0x14, 0x15}, {0x17, 0x17}, {0x1C, 0x1E}, {0x20, 0x25},
        {0x28, 0x2B}, {0x30, 0x35}, {0x37, 0x41}, {0x80, 0x82}, {0xC8, 0xCD}, {0xDB, 0xDF},
        {0xF0, 0xF1}, {0xF6, 0xF6},
    });

    // 0F 3A xx: ModRM and imm8.
    constexpr OpcodeSet kThreeByte3A = MakeSet({
        {0x08, 0x0F}, {0x14, 0x17}, {0x20, 0x22}, {0x40, 0x42}, {0x44, 0x44}, {0x60, 0x63},
        {0xCC, 0xCC}, {0xDF, 0xDF},
    });

    // A byte counts as a prefix exactly when the one-byte map marks it PF, and the decoder skips
    // any number of them.
    constexpr bool IsPrefix(std::uint8_t byte)
    {
        return kOneByte[byte] == PF;
    }

    // Bytes of SIB and displacement after a ModRM byte.
    std::size_t AddressingBytes(std::uint8_t modrm, std::optional<std::uint8_t> sib, bool addressSize16)
    {
        const unsigned mod = modrm >> 6;
        const unsigned rm = modrm & 7;
        // A register operand (mod 3) has no memory part, so nothing follows the ModRM byte.
        if (mod == 3)
        {
            return 0;
        }
        if (addressSize16)
        {
            // 16-bit addressing has no SIB: mod 1 adds a disp8, mod 2 adds a disp16, and mod 0
            // with rm 6 is a bare disp16.
            if (mod == 1)
            {
                return 1;
            }
            return (mod == 2 || rm == 6) ? 2 : 0;
        }
        std::size_t bytes = 0;
        // In 32-bit addressing rm 4 means a SIB byte follows, and a SIB base of 5 under mod 0 adds
        // a disp32 with no base register; for example, ModRM 04 with SIB 25 gives 1 + 4 = 5 bytes.
        if (rm == 4)
        {
            bytes += 1;
            if (mod == 0 && sib.has_value() && (*sib & 7) == 5)
            {
                bytes += 4;
            }
        }
        else if (mod == 0 && rm == 5)
        {
            // Under mod 0, rm 5 is a bare disp32.
            bytes += 4;
        }
        // The mod 1 and mod 2 displacements add to the SIB byte counted above.
        if (mod == 1)
        {
            bytes += 1;
        }
        else if (mod == 2)
        {
            bytes += 4;
        }
        return bytes;
    }

    // Opcodes whose ModRM reg field selects among forms of which only some
    // exist (or of which the others are encodings of other instruction sets).
    bool IsValidForm(std::uint8_t opcode, std::uint8_t modrm)
    {
        const unsigned mod = modrm >> 6;
        const unsigned reg = (modrm >> 3) & 7;
        // Rejects forms whose reg field or register operand means something else, so that bytes of
        // another encoding are not sized as this opcode.
        switch (opcode)
        {
        case 0x62: // BOUND; with a register operand it is an EVEX prefix
        case 0xC4: // LES; VEX
        case 0xC5: // LDS; VEX
            return mod != 3;
        case 0x8F: // POP r/m; other forms are XOP
        case 0xC6: // MOV r/m8, imm8
        case 0xC7: // MOV r/m32, imm32
            return reg == 0;
        case 0xFE: // INC, DEC r/m8
            return reg <= 1;
        // FF /7 has no instruction.
        case 0xFF:
            return reg != 7;
        default:
            return true;
        }
    }

    std::int32_t ReadSigned(std::span<const std::uint8_t> code, std::size_t offset, std::size_t size)
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
        {
            // Assembles `size` bytes in little-endian order.
            value |= static_cast<std::uint32_t>(code[offset + i]) << (8 * i);
        }
        // Sign-extends values narrower than 32 bits by flipping and then subtracting the sign bit:
        // for size 1 and byte FE, (FE ^ 80) - 80 = 7E - 80 = -2.
        if (size < 4)
        {
            const std::uint32_t sign = 1u << (8 * size - 1);
            value = (value ^ sign) - sign;
        }
        return static_cast<std::int32_t>(value);
    }

    void Classify(kit::Instruction& instruction, bool twoByte, std::uint8_t opcode)
    {
        using kit::BranchKind;
        if (twoByte)
        {
            // In the two-byte map only 0F 80-8F, the near Jcc, is a branch, and its condition is
            // the low nibble, as in the short 70-7F form.
            if ((opcode & 0xF0) == 0x80)
            {
                instruction.branch = BranchKind::JccNear;
                instruction.condition = opcode & 0x0F;
            }
            return;
        }
        if ((opcode & 0xF0) == 0x70)
        {
            instruction.branch = BranchKind::JccShort;
            instruction.condition = opcode & 0x0F;
        }
        else if (opcode == 0xEB)
        {
            instruction.branch = BranchKind::JmpShort;
        }
        else if (opcode == 0xE9)
        {
            instruction.branch = BranchKind::JmpNear;
        }
        else if (opcode == 0xE8)
        {
            instruction.branch = BranchKind::CallNear;
        }
        else if (opcode >= 0xE0 && opcode <= 0xE3)
        {
            instruction.branch = BranchKind::LoopShort;
        }
        else if (opcode == 0xC3 || opcode == 0xC2 || opcode == 0xCB || opcode == 0xCA)
        {
            // isReturn is what ends FindBranchIntoDisplaced's walk, and returns carry no relative
            // operand.
            instruction.isReturn = true;
        }
    }
}

std::optional<kit::Instruction> kit::DecodeInstruction(std::span<const std::uint8_t> code)
{
    // Reads never go past 15 bytes, so a longer run of prefixes fails rather than being accepted.
    const std::size_t available = std::min(code.size(), kMaxInstructionLength);
    std::size_t position = 0;
    bool operandSize16 = false;
    bool addressSize16 = false;

    while (position < available && IsPrefix(code[position]))
    {
        // Only 66 and 67 change later sizes; the other prefixes are skipped and only add to the
        // length.
        operandSize16 |= code[position] == 0x66;
        addressSize16 |= code[position] == 0x67;
        ++position;
    }
    // Only prefixes lie within reach, so there is no opcode to decode.
    if (position >= available)
    {
        return std::nullopt;
    }

    const std::uint8_t opcode = code[position++];
    bool twoByte = false;
    std::uint8_t mapOpcode = opcode;
    Format format = kOneByte[opcode];
    if (format == ES)
    {
        if (position >= available)
        {
            return std::nullopt;
        }
        twoByte = true;
        mapOpcode = code[position++];
        // 0F 38 takes a ModRM with no immediate and 0F 3A takes a ModRM plus an imm8, and third
        // bytes missing from their set become X.
        if (mapOpcode == 0x38 || mapOpcode == 0x3A)
        {
            if (position >= available)
            {
                return std::nullopt;
            }
            const std::uint8_t third = code[position++];
            const bool known = mapOpcode == 0x38 ? kThreeByte38[third] : kThreeByte3A[third];
            format = !known ? X : (mapOpcode == 0x38 ? M : MB);
        }
        else
        {
            format = kTwoByte[mapOpcode];
        }
    }
    if (format == X)
    {
        return std::nullopt;
    }

    // G3 has a ModRM; its immediate depends on the reg field and is worked out below.
    const bool hasModRm = format == M || format == MB || format == MZ || format == G3;
    std::uint8_t modrm = 0;
    if (hasModRm)
    {
        if (position >= available)
        {
            return std::nullopt;
        }
        modrm = code[position++];
        // Form checks apply only to the one-byte map, so two- and three-byte opcodes are taken as
        // their table says.
        if (!twoByte && !IsValidForm(opcode, modrm))
        {
            return std::nullopt;
        }
        const bool hasSib = !addressSize16 && (modrm >> 6) != 3 && (modrm & 7) == 4;
        std::optional<std::uint8_t> sib;
        if (hasSib)
        {
            if (position >= available)
            {
                return std::nullopt;
            }
            // The SIB byte is only peeked here, because AddressingBytes counts it among the bytes
            // it returns and so moves position past it.
            sib = code[position];
        }
        position += AddressingBytes(modrm, sib, addressSize16);
    }

    const std::size_t wide = operandSize16 ? 2 : 4;
    std::size_t immediate = 0;
    switch (format)
    {
    case MB:
    case B:
        immediate = 1;
        break;
    case W:
        immediate = 2;
        break;
    case MZ:
    case Z:
        immediate = wide;
        break;
    case WB:
        immediate = 3;
        break;
    case O:
        immediate = addressSize16 ? 2 : 4;
        break;
    case P:
        immediate = wide + 2;
        break;
    case G3:
        // F6 and F7 with reg 0 or 1 are TEST with an immediate of one byte for F6 and the operand
        // width for F7; the other reg values take none.
        if (((modrm >> 3) & 7) <= 1)
        {
            immediate = opcode == 0xF6 ? 1 : wide;
        }
        break;
    default:
        break;
    }

    const std::size_t immediateOffset = position;
    position += immediate;
    // This one check also catches ModRM, SIB or displacement bytes that ran past the bound, since
    // position only grows.
    if (position > available)
    {
        return std::nullopt;
    }

    Instruction instruction;
    // Length counts the prefixes and is at most 15, so it fits a byte.
    instruction.length = static_cast<std::uint8_t>(position);
    instruction.operandSize16 = operandSize16;
    // Classify sees the second opcode byte for 0F forms; for the three-byte maps that byte is 38
    // or 3A, which is never a branch.
    Classify(instruction, twoByte, mapOpcode);
    if (instruction.branch != BranchKind::None)
    {
        // For branches the immediate is the displacement: 1 byte for the short forms, and 4 (or 2
        // under a 66 prefix) for E8, E9 and 0F 8x.
        instruction.relativeOffset = static_cast<std::uint8_t>(immediateOffset);
        instruction.relativeSize = static_cast<std::uint8_t>(immediate);
        instruction.relative = ReadSigned(code, immediateOffset, immediate);
    }
    return instruction;
}
