/*
 * Checks the instruction decoder against hand-encoded 32-bit x86 instructions: their lengths,
 * branch kinds and targets, return marking, and the refusal of bytes that are no instruction. The
 * length table drives a parameterized suite. It decodes each encoding with filler after it and
 * compares the length from both the decoder and the emulator's own decoder. It then drops the last
 * byte and expects a refusal. The branch and return tests decode single instructions and check the
 * fields the decoder fills in, with targets computed for an instruction placed at a fixed address.
 * The refusal test ends by probing the 15-byte limit on instruction length.
 */
#include "TestNames.h"

#include "Host/Kit/X86Decoder.h"

#include "Support/X86Emulator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using kit::BranchKind;
    using Bytes = std::vector<std::uint8_t>;

    // One row of the length table. The text labels failure messages and test names. Each row lists
    // exactly one instruction, so length equals the size of bytes, and the cut-short test depends
    // on that.
    struct LengthCase
    {
        const char* text;
        Bytes bytes;
        std::uint32_t length;
    };

    // Lengths per the opcode maps; the instructions are followed by filler so
    // that a decoder reading too far is caught.
    void PrintTo(const LengthCase& item, std::ostream* out)
    {
        *out << item.text;
    }

    // Rows cover the ModRM, SIB and displacement forms, the 66 and 67 prefixes, a segment
    // override, the 0F, 0F 38 and 0F 3A maps, and branches. For example, 66 C7 45 FC 34 12 is 6
    // bytes because 66 cuts the imm32 to imm16 (1+1+1+1+2). F7 C1 carries an imm32 because its reg
    // field is 0, a test. F7 D8 has reg field 3, a neg, and stays 2 bytes.
    const std::vector<LengthCase> kLengths = {
        {"push ebp", {0x55}, 1},
        {"mov ebp, esp", {0x8B, 0xEC}, 2},
        {"mov ebp, esp (89 form)", {0x89, 0xE5}, 2},
        {"sub esp, imm8", {0x83, 0xEC, 0x10}, 3},
        {"sub esp, imm32", {0x81, 0xEC, 0x00, 0x01, 0x00, 0x00}, 6},
        {"mov eax, [esp+4]", {0x8B, 0x44, 0x24, 0x04}, 4},
        {"mov eax, [esp]", {0x8B, 0x04, 0x24}, 3},
        {"mov eax, [ebp-8]", {0x8B, 0x45, 0xF8}, 3},
        {"mov eax, [esp+0x100]", {0x8B, 0x84, 0x24, 0x00, 0x01, 0x00, 0x00}, 7},
        {"mov eax, [disp32]", {0x8B, 0x05, 0xF0, 0xF5, 0xB6, 0x00}, 6},
        {"mov eax, [eax*4+disp32]", {0x8B, 0x04, 0x85, 0x00, 0x10, 0x40, 0x00}, 7},
        {"mov eax, moffs32", {0xA1, 0xF0, 0xF5, 0xB6, 0x00}, 5},
        {"mov dword [esp+8], imm32", {0xC7, 0x44, 0x24, 0x08, 0x78, 0x56, 0x34, 0x12}, 8},
        {"mov ecx, imm32", {0xB9, 0x05, 0x00, 0x00, 0x00}, 5},
        {"push imm32", {0x68, 0x00, 0x10, 0x40, 0x00}, 5},
        {"push imm8", {0x6A, 0x01}, 2},
        {"imul eax, [ebp+8], imm8", {0x6B, 0x45, 0x08, 0x03}, 4},
        {"mov [ebp-4], ax", {0x66, 0x89, 0x45, 0xFC}, 4},
        {"mov word [ebp-4], imm16", {0x66, 0xC7, 0x45, 0xFC, 0x34, 0x12}, 6},
        {"mov ax, imm16", {0x66, 0xB8, 0x34, 0x12}, 4},
        {"mov eax, [bp+4] (67)", {0x67, 0x8B, 0x46, 0x04}, 4},
        {"mov eax, moffs16 (67)", {0x67, 0xA1, 0x34, 0x12}, 4},
        {"mov eax, fs:[0]", {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00}, 6},
        {"mov fs:[0], esp", {0x64, 0x89, 0x25, 0x00, 0x00, 0x00, 0x00}, 7},
        {"movzx eax, byte [ebp+8]", {0x0F, 0xB6, 0x45, 0x08}, 4},
        {"imul eax, ecx", {0x0F, 0xAF, 0xC1}, 3},
        {"nop dword [eax+eax+0]", {0x0F, 0x1F, 0x44, 0x00, 0x00}, 5},
        {"bt eax, 3", {0x0F, 0xBA, 0xE0, 0x03}, 4},
        {"movss xmm0, [ebp+8]", {0xF3, 0x0F, 0x10, 0x45, 0x08}, 5},
        {"movups xmm0, [disp32]", {0x0F, 0x10, 0x05, 0x00, 0x20, 0x40, 0x00}, 7},
        {"pshufd xmm0, xmm1, imm8", {0x66, 0x0F, 0x70, 0xC1, 0x1B}, 5},
        {"pshufb xmm0, xmm1", {0x66, 0x0F, 0x38, 0x00, 0xC1}, 5},
        {"palignr xmm0, xmm1, imm8", {0x66, 0x0F, 0x3A, 0x0F, 0xC1, 0x08}, 6},
        {"lock cmpxchg [edx], ecx", {0xF0, 0x0F, 0xB1, 0x0A}, 4},
        {"rep movsd", {0xF3, 0xA5}, 2},
        {"test byte [eax], imm8", {0xF6, 0x00, 0x01}, 3},
        {"test ecx, imm32", {0xF7, 0xC1, 0x00, 0x00, 0x01, 0x00}, 6},
        {"neg eax", {0xF7, 0xD8}, 2},
        {"enter 16, 0", {0xC8, 0x10, 0x00, 0x00}, 4},
        {"ret 8", {0xC2, 0x08, 0x00}, 3},
        {"fld dword [ebp+8]", {0xD9, 0x45, 0x08}, 3},
        {"fld qword [disp32]", {0xDD, 0x05, 0x00, 0x20, 0x40, 0x00}, 6},
        {"call [disp32]", {0xFF, 0x15, 0x00, 0x20, 0x40, 0x00}, 6},
        {"jmp [eax*4+disp32]", {0xFF, 0x24, 0x85, 0x00, 0x20, 0x40, 0x00}, 7},
        {"call far ptr16:32", {0x9A, 0x00, 0x10, 0x40, 0x00, 0x08, 0x00}, 7},
        {"jz rel32", {0x0F, 0x84, 0x10, 0x00, 0x00, 0x00}, 6},
        {"jz rel8", {0x74, 0x05}, 2},
        {"jmp rel32", {0xE9, 0x00, 0x01, 0x00, 0x00}, 5},
        {"call rel32", {0xE8, 0x00, 0x01, 0x00, 0x00}, 5},
        {"jecxz rel8", {0xE3, 0x10}, 2},
    };

    class X86DecoderLengthTest : public testing::TestWithParam<LengthCase>
    {
    };

    TEST_P(X86DecoderLengthTest, MatchesTheOpcodeMapAndTheEmulator)
    {
        const LengthCase& item = GetParam();
        Bytes code = item.bytes;
        // The filler is added to a copy, so the table row keeps the exact encoding the cut-short
        // test needs.
        code.insert(code.end(), 16, 0x90);

        const auto decoded = kit::DecodeInstruction(code);
        ASSERT_TRUE(decoded.has_value()) << item.text;
        EXPECT_EQ(decoded->length, item.length) << item.text;

        X86Emulator emulator;
        // The emulator's decoder gets the same padded bytes. Its agreement also guards the table
        // against a wrong expected length.
        EXPECT_EQ(emulator.DecodedLength(code), item.length) << item.text << " (emulator's decoder)";
    }

    TEST_P(X86DecoderLengthTest, RefusesTheInstructionCutShort)
    {
        const LengthCase& item = GetParam();
        // Only the last byte is dropped, and no filler follows. For one-byte rows such as push ebp
        // the span becomes empty, which must also be refused.
        const std::span<const std::uint8_t> shortened(item.bytes.data(), item.bytes.size() - 1);
        EXPECT_FALSE(kit::DecodeInstruction(shortened).has_value()) << item.text;
    }

    // TestName joins the row index and text, so every row gets a distinct test name.
    INSTANTIATE_TEST_SUITE_P(Prologues, X86DecoderLengthTest, testing::ValuesIn(kLengths),
                             [](const auto& info) { return TestName(info.index, info.param.text); });

    // The kind and target an instruction must decode to when it starts at kAt.
    struct BranchCase
    {
        const char* text;
        Bytes bytes;
        BranchKind kind;
        std::uint32_t target; // placed at 0x401000
    };

    TEST(X86DecoderTest, ClassifiesRelativeBranchesAndTheirTargets)
    {
        constexpr std::uint32_t kAt = 0x401000;
        // A target is address + length + signed displacement. 75 10 gives kAt + 2 + 0x10 = kAt +
        // 0x12. E9 FB EF FF FF has a displacement of -0x1005, so kAt + 5 - 0x1005 = kAt - 0x1000.
        // EB FE and E2 FE land on themselves. jecxz is classed with loop as LoopShort.
        const std::vector<BranchCase> cases = {
            {"jmp short back", {0xEB, 0xFE}, BranchKind::JmpShort, kAt},
            {"jnz short", {0x75, 0x10}, BranchKind::JccShort, kAt + 0x12},
            {"jmp near back", {0xE9, 0xFB, 0xEF, 0xFF, 0xFF}, BranchKind::JmpNear, kAt - 0x1000},
            {"call near", {0xE8, 0x00, 0x01, 0x00, 0x00}, BranchKind::CallNear, kAt + 0x105},
            {"jle near", {0x0F, 0x8E, 0x00, 0x00, 0x10, 0x00}, BranchKind::JccNear, kAt + 0x100006},
            {"loop", {0xE2, 0xFE}, BranchKind::LoopShort, kAt},
            {"jecxz", {0xE3, 0x02}, BranchKind::LoopShort, kAt + 4},
        };
        for (const BranchCase& item : cases)
        {
            const auto decoded = kit::DecodeInstruction(item.bytes);
            ASSERT_TRUE(decoded.has_value()) << item.text;
            EXPECT_EQ(decoded->branch, item.kind) << item.text;
            EXPECT_EQ(decoded->BranchTarget(kAt), item.target) << item.text;
        }

        const Bytes conditional = {0x0F, 0x8C, 0x00, 0x00, 0x00, 0x00};
        // The condition is the low nibble of the Jcc opcode: 0F 8C gives 0xC.
        EXPECT_EQ(kit::DecodeInstruction(conditional)->condition, 0xC);
        // An indirect call, a return and setz al (0F 94) carry no relative branch, although 0F 94
        // sits next to the 0F 8x Jcc opcodes.
        for (const Bytes& plain : {Bytes{0xFF, 0x15, 0, 0, 0, 0}, Bytes{0xC3}, Bytes{0x0F, 0x94, 0xC0}})
        {
            EXPECT_EQ(kit::DecodeInstruction(plain)->branch, BranchKind::None);
        }
    }

    TEST(X86DecoderTest, MarksReturnsAndNothingElse)
    {
        // Near and far returns, with and without an imm16, count as returns, and so does C3 behind
        // a rep prefix. The last case holds C3 only as an immediate byte, so the decoder must go
        // by the opcode, not by any C3 it sees.
        const std::vector<std::pair<Bytes, bool>> cases = {
            {{0xC3}, true},
            {{0xC2, 0x08, 0x00}, true},
            {{0xCB}, true},
            {{0xCA, 0x04, 0x00}, true},
            {{0xF3, 0xC3}, true}, // rep ret
            {{0xCC}, false},
            {{0xE9, 0, 0, 0, 0}, false},
            {{0xFF, 0x24, 0x24}, false}, // jmp [esp]
            {{0xC6, 0xC0, 0xC3}, false}, // mov al, 0xC3
        };
        for (const auto& [bytes, isReturn] : cases)
        {
            const auto decoded = kit::DecodeInstruction(bytes);
            // The first byte, printed in hex, identifies the failing case.
            ASSERT_TRUE(decoded.has_value()) << std::hex << int{bytes[0]};
            EXPECT_EQ(decoded->isReturn, isReturn) << std::hex << int{bytes[0]};
        }
    }

    TEST(X86DecoderTest, RefusesBytesThatAreNoInstruction)
    {
        // Undefined opcodes, unused reg-field values of group opcodes, a VEX prefix, prefixes with
        // no opcode, and empty input must all be refused rather than given a length.
        const std::vector<std::pair<const char*, Bytes>> garbage = {
            {"undefined one-byte opcode D6", {0xD6, 0x90, 0x90}},
            {"undefined 0F 04", {0x0F, 0x04, 0x90}},
            {"undefined 0F 0A", {0x0F, 0x0A, 0x90}},
            {"0F FF", {0x0F, 0xFF, 0xC0, 0x90}},
            {"unknown 0F 38 FF", {0x0F, 0x38, 0xFF, 0xC0, 0x90}},
            {"unknown 0F 3A FF", {0x0F, 0x3A, 0xFF, 0xC0, 0x00, 0x90}},
            {"FF /7", {0xFF, 0xF8, 0x90}},
            {"FE /2", {0xFE, 0x10, 0x90}},
            {"8F /1 (XOP)", {0x8F, 0xC8, 0x90, 0x90}},
            {"C7 /1", {0xC7, 0xC8, 0, 0, 0, 0}},
            {"VEX prefix C5", {0xC5, 0xF8, 0x77}},
            {"prefixes only", {0x66, 0xF3, 0x2E}},
            {"empty", {}},
        };
        for (const auto& [text, bytes] : garbage)
        {
            EXPECT_FALSE(kit::DecodeInstruction(bytes).has_value()) << text;
        }

        // 14 operand-size prefixes plus a NOP make 15 bytes, the architectural maximum, and this
        // decodes. One more prefix makes 16 bytes and is refused even though a complete opcode
        // follows.
        Bytes longest(14, 0x66);
        longest.push_back(0x90);
        EXPECT_EQ(kit::DecodeInstruction(longest)->length, 15) << "14 prefixes and an opcode";
        longest.insert(longest.begin(), 0x66);
        EXPECT_FALSE(kit::DecodeInstruction(longest).has_value()) << "16 bytes";
    }
}
