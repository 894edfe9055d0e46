#pragma once

#include "Host/Public/CallSite.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameAddress.h"
#include "Host/Public/Signature.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

// Small in-place changes of code the client does not own. Each makes the span
// writable (PAGE_EXECUTE_READWRITE), writes, puts back the protection
// VirtualProtect reported and flushes the instruction cache. They fail
// silently: the result tells whether the bytes were written.
namespace patch
{
    bool WriteBytes(GameAddress address, std::span<const std::uint8_t> bytes);

    // A value as it lies in memory (little-endian), for example an immediate
    // operand or a one-byte opcode.
    template <typename T>
    bool Write(GameAddress address, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return WriteBytes(address, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&value), sizeof(T)));
    }

    bool WriteByte(GameAddress address, std::uint8_t value);

    // NOP (0x90) over `count` bytes.
    bool FillWithNop(GameAddress address, std::size_t count);

    // A 5-byte relative call (E8) at `address` to `target`.
    bool WriteCall(GameAddress address, GameAddress target);

    // A 5-byte relative jump (E9) at `address` to `target`.
    bool WriteJump(GameAddress address, GameAddress target);

    // A 32-bit absolute address as an instruction's operand (or a table entry).
    bool WriteAddress(GameAddress address, GameAddress value);

    // Where the call or jump at `site` goes now: E8/E9 with a 32-bit
    // displacement, or FF 15 through the address held at its memory operand.
    // Nothing for other bytes.
    std::optional<GameAddress> ReadCallTarget(GameAddress site);

    // Redirects a call site to a function of the client with the signature of
    // what the site calls. The first time, `original` keeps where the site
    // called before, so that the replacement can call it; later calls keep
    // it (the site then calls the replacement already). False when the site
    // holds no call to remember.
    template <typename Sig>
    bool RedirectCall(const host::CallSite<Sig>& site, host::NativePointer<Sig> replacement, GameAddress& original)
    {
        if (original == 0)
        {
            const std::optional<GameAddress> target = ReadCallTarget(site.address);
            if (!target)
            {
                return false;
            }
            original = *target;
        }
        return WriteCall(site.address, host::code::AddressOf<Sig>(replacement));
    }

    // Redirects a call site to a function of the client with the signature of
    // what the site calls.
    template <typename Sig>
    bool WriteCall(const host::CallSite<Sig>& site, host::NativePointer<Sig> replacement)
    {
        return WriteCall(site.address, host::code::AddressOf<Sig>(replacement));
    }
}
