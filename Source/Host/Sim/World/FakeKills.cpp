/*
 * Builds the game's kill registry in simulated memory. Install zeroes the game's table, writes its
 * address and row count into the code operands, and defines the total-kills function. Counting and
 * summing re-read those operands on every call, so an operand the client rewrites moves where
 * counts go. The total-kills function first lets CallRedirection answer, and sums the table itself
 * only when that gives nothing. Install has to run before RegisterKill or TotalKills.
 */
#include "Host/Sim/World/FakeKills.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Public/PatchSites.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/CodeRegistry.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        namespace sites = game::patch_sites::kills;
        using TotalKillsSig = decltype(game::functions::kTotalKillsOfPlayer)::Sig;
        // One row per model holds player 0's counter, then player 1's, so it takes 4 bytes; model
        // 3's player 1 counter lies at table + 3*4 + 2 = table + 14.
        constexpr std::uint32_t kRowSize = 2 * sizeof(std::int16_t);

        // What the game's code holds: the first operand that names the table,
        // and the row count.
        GameAddress Table()
        {
            // Install writes the same table into every operand, so reading the first one stands
            // for all of them.
            return memory::Read<GameAddress>(sites::kTableOperands[0]);
        }

        std::uint32_t Rows()
        {
            return memory::Read<std::uint32_t>(sites::kRowCountOperand);
        }
    }

    FakeKills& FakeKills::Instance()
    {
        static FakeKills kills;
        return kills;
    }

    GameAddress FakeKills::GameTable()
    {
        return sites::kGameTable;
    }

    void FakeKills::Install()
    {
        const std::vector<std::uint8_t> zeros(sites::kGameRows * kRowSize, 0);
        memory::WriteBytes(sites::kGameTable, zeros.data(), zeros.size());
        for (const GameAddress operand : sites::kTableOperands)
        {
            WriteCodeWord(operand, sites::kGameTable);
        }
        WriteCodeWord(sites::kRowCountOperand, sites::kGameRows);
        // sub esp, 8: the function's first bytes, which a jump may replace.
        WriteCode(game::functions::kTotalKillsOfPlayer.address, std::array<std::uint8_t, 5>{0x83, 0xEC, 0x08, 0x53, 0x56});
        DefineFunction(game::functions::kTotalKillsOfPlayer, [](std::int32_t player) {
            // A result here means the call went to what the client placed at the function's
            // address, and that result is returned unchanged.
            if (const auto redirected =
                    CallRedirection<TotalKillsSig>(game::functions::kTotalKillsOfPlayer.address, player))
            {
                return *redirected;
            }
            std::int32_t total = 0;
            // Table() and Rows() are read on each pass, and the loop adds up the player's column
            // over every row.
            for (std::uint32_t row = 0; row < Rows(); ++row)
            {
                total += memory::Read<std::int16_t>(Table() + row * kRowSize +
                                                    static_cast<std::uint32_t>(player) * sizeof(std::int16_t));
            }
            return total;
        });
    }

    void FakeKills::RegisterKill(std::uint32_t model, std::uint32_t player)
    {
        if (model >= Rows())
        {
            throw std::runtime_error(
                fmt::format("the game's kill registry has {} rows, so model {} cannot be counted", Rows(), model));
        }
        const GameAddress counter = Table() + model * kRowSize + player * sizeof(std::int16_t);
        memory::Write<std::int16_t>(counter, static_cast<std::int16_t>(memory::Read<std::int16_t>(counter) + 1));
    }

    std::int32_t FakeKills::TotalKills(std::uint32_t player) const
    {
        // The function is called through its descriptor rather than summed directly, so any
        // redirection the client wrote is taken.
        return game::functions::kTotalKillsOfPlayer.Call(static_cast<std::int32_t>(player));
    }
}
