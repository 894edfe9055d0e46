/*
 * Sends the game's kill counting to the registry that MyCDarkel keeps. The game's per-player total
 * now jumps to an entry that asks the registry, every operand that named the game's kill table now
 * names the registry's table, and the row count of the game's loops becomes the registry's row
 * count.
 */
#include "Client/Private/Patches/DarkelPatcher.h"

#include "Client/Private/Models/MyCDarkel.h"
#include "Host/Public/Boundary.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/PatchSites.h"
#include "Shared/Public/MemoryPatch.h"

namespace
{
    namespace sites = game::patch_sites::kills;

    // Where the game's count of one player's kills now jumps.
    std::int32_t VLM_CDECL TotalKillsEntry(std::int32_t player)
    {
        // The game passes the player as a signed 32-bit word; the registry takes it unsigned.
        return host::boundary::Enter(
            [&] { return Singleton<MyCDarkel>::Get().TotalKills(static_cast<std::uint32_t>(player)); });
    }
}

void DarkelPatcher::ApplyPatches()
{
    using Sig = decltype(game::functions::kTotalKillsOfPlayer)::Sig;
    patch::WriteJump(game::functions::kTotalKillsOfPlayer.address, host::code::AddressOf<Sig>(&TotalKillsEntry));
    const GameAddress table = Singleton<MyCDarkel>::Get().Address();
    for (const GameAddress operand : sites::kTableOperands)
    {
        patch::WriteAddress(operand, table);
    }
    // The loops must cover the registry's rows, or rows beyond the game's own count would never be
    // read.
    patch::Write<std::uint32_t>(sites::kRowCountOperand, MyCDarkel::kRows);
}
