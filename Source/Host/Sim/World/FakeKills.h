#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>

// The game's kill registry in the simulated game: per model id, a signed
// 16-bit counter for each of two players, in the table its code names. A kill
// is counted, and the kills of a player summed, through the operands the
// game's code holds (the table's address and its row count), so a patched
// operand is followed.
namespace host::sim
{
    class FakeKills
    {
    public:
        static FakeKills& Instance();

        // Lays out the registry's code: the operands naming its table and row
        // count, and the count of one player's kills (0x43D6E0).
        void Install();

        // The game counts a kill of a model by a player (0 or 1).
        void RegisterKill(std::uint32_t model, std::uint32_t player);

        // The game's count of one player's kills over all models, through
        // whatever the client made of the function.
        std::int32_t TotalKills(std::uint32_t player) const;

        // The game's own table.
        static GameAddress GameTable();

    private:
        FakeKills() = default;
    };
}
