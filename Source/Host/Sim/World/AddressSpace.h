#pragma once

#include "Host/Public/GameAddress.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// The simulated process's address space: fixed mappings at the numeric
// addresses of the real process, with a page-protection table that the
// memory operations honour.
namespace host::sim
{
    // An access the real process would fault on.
    class AccessViolation : public std::runtime_error
    {
    public:
        AccessViolation(GameAddress address, bool write);

        GameAddress Address() const noexcept
        {
            return address_;
        }
        bool IsWrite() const noexcept
        {
            return write_;
        }

    private:
        GameAddress address_;
        bool write_;
    };

    constexpr GameAddress kGameImageBase = 0x400000;
    // As far as the game's last section, whose code the client rewrites too.
    constexpr std::uint32_t kGameImageSize = 0x1200000;
    // The game's code section: executable and readable.
    constexpr GameAddress kGameCodeBegin = 0x401000;
    constexpr GameAddress kGameCodeEnd = 0x857000;

    constexpr GameAddress kSampImageBase = 0x10000000;
    constexpr std::uint32_t kSampImageSize = 0x400000;
    constexpr GameAddress kSampCodeEnd = 0x10100000;

    // Memory the game can see (memory::Allocate). Freed pages are decommitted,
    // so they fault until an allocation takes them again.
    constexpr GameAddress kArenaBase = 0x20000000;
    constexpr std::uint32_t kArenaSize = 0x4000000;

    // Maps the game image and the arena once per process. The game's code pages
    // are PAGE_EXECUTE_READ, its data pages PAGE_READWRITE.
    void MapGameMemory();

    // Maps and commits a module image at its base: the first `codeSize` bytes
    // executable, the rest read-write.
    void MapModuleImage(GameAddress base, std::uint32_t size, std::uint32_t codeSize);

    // Sets the protection of pages without the checks of VirtualProtect, for the
    // simulated game to lay out its own memory.
    void SetPageProtection(GameAddress address, std::uint32_t size, std::uint32_t protection);

    // From now on VirtualProtect refuses to change the protection of the pages
    // the span touches, as Windows does for a view mapped from a read-only
    // section; they keep the protection they have.
    void FixPageProtection(GameAddress address, std::uint32_t size);

    // Copies a span the way a debugger reads another process: guard pages keep
    // their guard and nothing is raised. Returns the first address of the span
    // that cannot be read (`out` is then left alone), or nothing.
    std::optional<GameAddress> InspectBytes(GameAddress address, void* out, std::size_t size);

    // A bump allocation of executable memory for thunks of registered code.
    GameAddress AllocateCodeSlot();
}
