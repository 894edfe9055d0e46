/*
 * Owns a zeroed block of game-visible memory that holds the kill counters, and sums one player's
 * column by reading the whole table back at once.
 */
#include "Client/Private/Models/MyCDarkel.h"

#include "Host/Public/Memory.h"

#include <string>
#include <stdexcept>
#include <vector>

void MyCDarkel::Initialize()
{
    table_ = host::memory::Allocate(kSize, host::memory::kReadWrite);
    const std::vector<std::uint8_t> zeros(kSize, 0);
    host::memory::WriteBytes(table_, zeros.data(), zeros.size());
}

std::int32_t MyCDarkel::TotalKills(std::uint32_t player) const
{
    if (player >= kPlayers)
    {
        throw std::out_of_range("the kill registry has no player " + std::to_string(player));
    }
    // One read of the whole table rather than one per counter.
    std::vector<std::int16_t> counters(kRows * kPlayers);
    host::memory::ReadBytes(table_, counters.data(), kSize);
    std::int32_t total = 0;
    for (std::uint32_t row = 0; row < kRows; ++row)
    {
        // Counters lie row by row, two per row, so player 1 of row 3 is element 7.
        total += counters[row * kPlayers + player];
    }
    return total;
}
