/*
 * Encodes the few x86-32 instructions the hooks need into a growing byte buffer. Immediates are
 * stored little-endian, and rel32 displacements are measured from each instruction's end using
 * Here() and Relative32. An emitter's origin must therefore be the address the bytes will run at.
 * JumpPatch builds a five-byte jump for a hooked address and pads it with NOPs.
 */
#include "Host/Kit/CodeEmitter.h"

namespace
{
    constexpr std::uint8_t kNop = 0x90;
    constexpr std::uint32_t kRel32BranchLength = 5;
}

void kit::CodeEmitter::Bytes(std::initializer_list<std::uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void kit::CodeEmitter::Bytes(std::span<const std::uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void kit::CodeEmitter::Imm16(std::uint16_t value)
{
    // Low byte first, as x86 stores immediates.
    Bytes({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
}

void kit::CodeEmitter::Imm32(std::uint32_t value)
{
    Bytes({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
           static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

void kit::CodeEmitter::JmpTo(std::uint32_t target)
{
    // The address is taken before the opcode is appended, because the displacement counts from the
    // instruction's start plus its length: a jump at 0x1000 to 0x2000 gets 0x2000 - 0x1005 =
    // 0xFFB.
    const std::uint32_t at = Here();
    Bytes({0xE9});
    Imm32(Relative32(at, kRel32BranchLength, target));
}

void kit::CodeEmitter::CallTo(std::uint32_t target)
{
    const std::uint32_t at = Here();
    Bytes({0xE8});
    Imm32(Relative32(at, kRel32BranchLength, target));
}

void kit::CodeEmitter::JccTo(std::uint8_t condition, std::uint32_t target)
{
    const std::uint32_t at = Here();
    Bytes({0x0F, static_cast<std::uint8_t>(0x80 | (condition & 0x0F))});
    // The conditional form has two opcode bytes, so it is six bytes long; only the low four bits
    // of `condition` choose the test.
    Imm32(Relative32(at, kRel32BranchLength + 1, target));
}

void kit::CodeEmitter::PushImm32(std::uint32_t value)
{
    Bytes({0x68});
    Imm32(value);
}

void kit::CodeEmitter::Ret(std::uint16_t argumentBytes)
{
    // A zero count uses the one-byte return; any other count also pops that many argument bytes.
    if (argumentBytes == 0)
    {
        Bytes({0xC3});
        return;
    }
    Bytes({0xC2});
    Imm16(argumentBytes);
}

std::vector<std::uint8_t> kit::JumpPatch(std::uint32_t at, std::uint32_t to, std::uint32_t length)
{
    CodeEmitter emitter(at);
    emitter.JmpTo(to);
    std::vector<std::uint8_t> patch = emitter.Take();
    // A length under five never shortens the patch: it stays the whole jump.
    if (length > patch.size())
    {
        patch.resize(length, kNop);
    }
    return patch;
}
