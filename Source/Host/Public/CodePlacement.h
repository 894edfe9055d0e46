#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/Memory.h"

#include <cstdint>
#include <span>

namespace host::memory
{
    // Code the client generates for the game to run (thunks, stubs): the bytes
    // are written to memory of their own, which then becomes execute-read and
    // is flushed from the instruction cache. 0 when nothing can be allocated or
    // the memory cannot be made executable; the memory is then let go.
    inline GameAddress PlaceCode(std::span<const std::uint8_t> bytes)
    {
        if (bytes.empty())
        {
            return 0;
        }
        const GameAddress address = Allocate(bytes.size(), kReadWrite);
        if (address == 0)
        {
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
}
