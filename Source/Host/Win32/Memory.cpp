/*
 * Maps the host memory interface onto Win32 virtual memory calls in the current process, where a
 * game address is simply a pointer value: querying and reprotecting regions, allocating and
 * freeing pages, flushing the instruction cache after code is written, and raw byte copies.
 */
#include "Host/Public/Memory.h"

#include <windows.h>

#include <cstring>

namespace host::memory
{
    std::optional<RegionInfo> Query(GameAddress address)
    {
        MEMORY_BASIC_INFORMATION info{};
        // Reserved or free pages, and addresses VirtualQuery cannot describe, report no region at
        // all.
        if (VirtualQuery(reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)), &info, sizeof(info)) == 0 ||
            info.State != MEM_COMMIT)
        {
            return std::nullopt;
        }
        return RegionInfo{static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(info.BaseAddress)),
                          static_cast<std::uint32_t>(info.RegionSize), info.Protect};
    }

    std::optional<std::uint32_t> Protect(GameAddress address, std::size_t size, std::uint32_t protection)
    {
        DWORD previous = 0;
        if (!VirtualProtect(reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(address)), size, protection,
                            &previous))
        {
            return std::nullopt;
        }
        // The old protection comes back so that the caller can restore it with a second Protect
        // call.
        return previous;
    }

    void FlushInstructionCache(GameAddress address, std::size_t size)
    {
        ::FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)),
                                size);
    }

    GameAddress Allocate(std::size_t size, std::uint32_t protection)
    {
        // Reserves and commits in one step; when the allocation fails the result is address 0.
        void* memory = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, protection);
        return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(memory));
    }

    void Free(GameAddress address)
    {
        // MEM_RELEASE needs size 0 and the base address that Allocate returned, and it releases
        // the whole allocation.
        VirtualFree(reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(address)), 0, MEM_RELEASE);
    }

    // Inside the process a game address is a pointer; a bad one faults as it
    // would in the game's own code.
    void ReadBytes(GameAddress address, void* out, std::size_t size)
    {
        std::memcpy(out, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), size);
    }

    void WriteBytes(GameAddress address, const void* bytes, std::size_t size)
    {
        std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), bytes, size);
    }
}
