#pragma once

#include "Host/Public/GameAddress.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Small in-place changes of code the client does not own. Each makes the span
// writable, writes, and puts back the protection it found. They fail silently:
// the result tells whether the bytes were written.
namespace patch
{
    bool WriteBytes(GameAddress address, std::span<const std::uint8_t> bytes);

    // NOP (0x90) over `count` bytes.
    bool FillWithNop(GameAddress address, std::size_t count);

    // A 5-byte relative call (E8) at `address` to `target`.
    bool WriteCall(GameAddress address, GameAddress target);

    bool WriteByte(GameAddress address, std::uint8_t value);
}
