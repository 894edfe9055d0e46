#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace kit
{
    // The displacement of a relative branch that starts at `from`, is
    // `instructionLength` bytes long and goes to `to`. Addresses wrap at 4 GiB,
    // so every target is reachable.
    constexpr std::uint32_t Relative32(std::uint32_t from, std::uint32_t instructionLength, std::uint32_t to) noexcept
    {
        return to - (from + instructionLength);
    }

    // Appends x86-32 machine code for code that will live at `origin`. Only the
    // encodings the hooks need.
    class CodeEmitter
    {
    public:
        explicit CodeEmitter(std::uint32_t origin) : origin_(origin) {}

        // The address of the next byte.
        std::uint32_t Here() const noexcept
        {
            return origin_ + static_cast<std::uint32_t>(bytes_.size());
        }

        void Bytes(std::initializer_list<std::uint8_t> bytes);
        void Bytes(std::span<const std::uint8_t> bytes);
        void Imm16(std::uint16_t value);
        void Imm32(std::uint32_t value);

        void JmpTo(std::uint32_t target);                         // E9 rel32
        void CallTo(std::uint32_t target);                        // E8 rel32
        void JccTo(std::uint8_t condition, std::uint32_t target); // 0F 8x rel32
        void PushImm32(std::uint32_t value);                      // 68 imm32
        void Ret(std::uint16_t argumentBytes);                    // C3, or C2 imm16

        const std::vector<std::uint8_t>& Code() const noexcept
        {
            return bytes_;
        }

        std::vector<std::uint8_t> Take() noexcept
        {
            return std::move(bytes_);
        }

    private:
        std::uint32_t origin_;
        std::vector<std::uint8_t> bytes_;
    };

    // What is written over hooked code: a jump from `at` to `to`, then NOPs up
    // to `length` bytes (the rest of the instructions the jump displaced).
    std::vector<std::uint8_t> JumpPatch(std::uint32_t at, std::uint32_t to, std::uint32_t length);
}
