#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/Memory.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host::memory
{
    // Code the client generates for the game to run (thunks, stubs): the bytes
    // are written to memory of their own, which then becomes execute-read and
    // is flushed from the instruction cache. 0 when nothing can be allocated or
    // the memory cannot be made executable; the memory is then let go.
    //
    // Code that depends on where it lies (a relative call) is built for the
    // address reserved for it: `build(address)` returns the `size` bytes to
    // place there. Bytes of another size are not placed.
    template <typename Build>
    GameAddress PlaceCode(std::size_t size, Build&& build)
    {
        if (size == 0)
        {
            return 0;
        }
        const GameAddress address = Allocate(size, kReadWrite);
        if (address == 0)
        {
            return 0;
        }
        const std::vector<std::uint8_t> bytes = build(address);
        if (bytes.size() != size)
        {
            Free(address);
            return 0;
        }
        WriteBytes(address, bytes.data(), bytes.size());
        if (!Protect(address, bytes.size(), kExecuteRead))
        {
            Free(address);
            return 0;
        }
        FlushInstructionCache(address, bytes.size());
        return address;
    }

    inline GameAddress PlaceCode(std::span<const std::uint8_t> bytes)
    {
        return PlaceCode(bytes.size(),
                         [&](GameAddress) { return std::vector<std::uint8_t>(bytes.begin(), bytes.end()); });
    }
}
