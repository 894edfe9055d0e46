/*
 * Allocates by first fit within one address range. Free runs are kept in a map ordered by start,
 * in 64-bit values so that start plus length cannot wrap at the top of the 32-bit space, and runs
 * in use are kept in a hash map keyed by start. Take splits the lowest run that fits, and Give
 * merges a returned run with the free runs on either side.
 */
#include "Host/Sim/World/PageArena.h"

#include <algorithm>
#include <iterator>

namespace host::sim
{
    PageArena::PageArena(GameAddress base, std::uint32_t size)
    {
        // With size 0 there is no free run, so every Take fails.
        if (size != 0)
        {
            free_.emplace(base, size);
        }
    }

    std::optional<GameAddress> PageArena::Take(std::uint32_t size)
    {
        if (size == 0)
        {
            return std::nullopt;
        }
        // The map is ordered by start, so this linear scan finds the lowest-addressed run that
        // fits.
        const auto run = std::find_if(free_.begin(), free_.end(), [&](const auto& free) { return free.second >= size; });
        if (run == free_.end())
        {
            return std::nullopt;
        }
        const std::uint64_t start = run->first;
        // E.g. a free run (0x1000, 0x5000) asked for 0x2000 leaves (0x3000, 0x3000) free and
        // returns 0x1000.
        const std::uint64_t rest = run->second - size;
        free_.erase(run);
        if (rest != 0)
        {
            free_.emplace(start + size, rest);
        }
        used_.emplace(static_cast<GameAddress>(start), size);
        return static_cast<GameAddress>(start);
    }

    std::optional<std::uint32_t> PageArena::Give(GameAddress address)
    {
        const auto used = used_.find(address);
        if (used == used_.end())
        {
            return std::nullopt;
        }
        const std::uint32_t size = used->second;
        used_.erase(used);

        std::uint64_t start = address;
        std::uint64_t length = size;
        // No free run can start at `start`, since that run was in use, so `after` is the first
        // free run above it.
        auto after = free_.lower_bound(start);
        if (after != free_.end() && after->first == start + length)
        {
            length += after->second;
            // erase returns the following iterator, which keeps `after` valid for the check on the
            // run before.
            after = free_.erase(after);
        }
        if (after != free_.begin())
        {
            const auto before = std::prev(after);
            // E.g. freeing (0x3000, 0x1000) next to a free (0x1000, 0x2000) merges them into
            // (0x1000, 0x3000).
            if (before->first + before->second == start)
            {
                start = before->first;
                length += before->second;
                free_.erase(before);
            }
        }
        free_.emplace(start, length);
        return size;
    }

    std::uint32_t PageArena::LargestFree() const
    {
        std::uint64_t largest = 0;
        for (const auto& [start, length] : free_)
        {
            largest = std::max(largest, length);
        }
        return static_cast<std::uint32_t>(largest);
    }
}
