#pragma once

#include "Host/Public/GameAddress.h"
#include "Shared/Public/Singleton.h"

#include <cstdint>

// The game's kill registry in a table large enough for every model id the
// stores can hold: per model id, two signed 16-bit counters, one per player.
// The game's code is made to count into it (DarkelPatcher).
class MyCDarkel
{
    friend class Singleton<MyCDarkel>;

public:
    static constexpr std::uint32_t kRows = 14049;
    static constexpr std::uint32_t kPlayers = 2;
    static constexpr std::uint32_t kRowSize = kPlayers * sizeof(std::int16_t);
    static constexpr std::uint32_t kSize = kRows * kRowSize;

    GameAddress Address() const noexcept
    {
        return table_;
    }

    // The kills of one player (its column, 0 or 1) over all models.
    std::int32_t TotalKills(std::uint32_t player) const;

private:
    MyCDarkel() = default;
    void Initialize();
    // Game code keeps counting into the table for the rest of the process.
    void Terminate() {}

    GameAddress table_ = 0;
};
