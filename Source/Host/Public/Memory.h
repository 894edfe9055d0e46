#pragma once

#include "Host/Public/GameAddress.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace host::memory
{
    // Page protections, with the values of the Windows constants.
    enum Protection : std::uint32_t
    {
        kNoAccess = 0x01,
        kReadOnly = 0x02,
        kReadWrite = 0x04,
        kWriteCopy = 0x08,
        kExecute = 0x10,
        kExecuteRead = 0x20,
        kExecuteReadWrite = 0x40,
        kExecuteWriteCopy = 0x80,
        kGuard = 0x100,
    };

    // One of the four protections under which code may run.
    constexpr bool IsExecutable(std::uint32_t protection) noexcept
    {
        const std::uint32_t base = protection & 0xFF;
        return base == kExecute || base == kExecuteRead || base == kExecuteReadWrite || base == kExecuteWriteCopy;
    }

    constexpr std::uint32_t kPageSize = 0x1000;

    struct RegionInfo
    {
        GameAddress regionBase;   // first page of the run of pages with equal protection
        std::uint32_t regionSize; // bytes in that run
        std::uint32_t protection;
    };

    // VirtualQuery: the committed region around `address`, if any.
    std::optional<RegionInfo> Query(GameAddress address);

    // VirtualProtect: changes the protection of every page the span touches.
    // Returns the previous protection of the first page, or nothing on failure.
    std::optional<std::uint32_t> Protect(GameAddress address, std::size_t size, std::uint32_t protection);

    void FlushInstructionCache(GameAddress address, std::size_t size);

    // Memory the game process can see, committed with `protection`. Returns 0
    // when nothing can be allocated.
    GameAddress Allocate(std::size_t size, std::uint32_t protection);
    void Free(GameAddress address);

    // Direct access: the host pointer of a game address. Accessing pages that are
    // not readable (or, for writes, not writable) is an access violation.
    void ReadBytes(GameAddress address, void* out, std::size_t size);
    void WriteBytes(GameAddress address, const void* bytes, std::size_t size);

    template <typename T>
    T Read(GameAddress address)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        ReadBytes(address, &value, sizeof(T));
        return value;
    }

    template <typename T>
    void Write(GameAddress address, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        WriteBytes(address, &value, sizeof(T));
    }

    // A zero-terminated copy of `text` in memory the game can see, for the
    // game or samp.dll to read. 0 when nothing can be allocated.
    inline GameAddress AllocateText(std::string_view text)
    {
        const GameAddress address = Allocate(text.size() + 1, kReadWrite);
        if (address != 0)
        {
            WriteBytes(address, text.data(), text.size());
            Write<char>(address + static_cast<GameAddress>(text.size()), '\0');
        }
        return address;
    }

    // The zero-terminated text the game keeps at `address`.
    inline std::string ReadText(GameAddress address)
    {
        std::string text;
        for (GameAddress at = address; const char c = Read<char>(at); ++at)
        {
            text += c;
        }
        return text;
    }
}
