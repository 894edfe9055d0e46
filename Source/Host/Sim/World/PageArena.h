#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

namespace host::sim
{
    // Where allocations go in a range of addresses. The lowest free run that
    // fits is taken; a run given back merges with the free runs beside it, so
    // memory that is freed is found again by the next allocation that fits.
    // Sizes are whatever unit the caller rounds to (pages in the process).
    class PageArena
    {
    public:
        PageArena(GameAddress base, std::uint32_t size);

        // The start of a free run of `size` bytes, now in use; nothing when no
        // free run is that large or `size` is 0.
        std::optional<GameAddress> Take(std::uint32_t size);

        // Frees the run that starts at `address` and returns its size; nothing
        // when no run in use starts there.
        std::optional<std::uint32_t> Give(GameAddress address);

        // The size of the largest free run.
        std::uint32_t LargestFree() const;

    private:
        // Free runs by start, never adjacent to each other.
        std::map<std::uint64_t, std::uint64_t> free_;
        std::unordered_map<GameAddress, std::uint32_t> used_;
    };
}
