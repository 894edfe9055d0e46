/*
 * Reads player data out of SA:MP's memory by following pointers from the net game global. The
 * chain for the pool is net game, then pools, then player pool; for each slot it is record, player
 * object, SA:MP ped, then game ped. Each step stops at a zero pointer and yields 0, no visit or
 * false instead of reading further. PlayerPool is the common start for LocalPlayerId and
 * ForEachPlacedPlayer. ReadName turns SA:MP's MSVC-layout strings into UTF-8.
 */
#include "Client/Private/Game/SAMP/Players.h"

#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/Memory.h"
#include "Host/Public/SampDescriptors.h"
#include "Shared/Public/String.h"

#include <algorithm>

namespace samp_players
{
    using namespace samp::members;

    GameAddress PlayerPool()
    {
        const GameAddress netGame = SAMP::ReadGlobal(samp::globals::kNetGame);
        if (netGame == 0)
        {
            return 0;
        }
        const GameAddress pools = SAMP::Resolve(kNetGamePools).Read(netGame);
        return pools == 0 ? 0 : SAMP::Resolve(kPoolsPlayerPool).Read(pools);
    }

    std::string ReadName(GameAddress field)
    {
        const auto name = host::memory::Read<samp::MsvcString>(field);
        std::string ansi;
        // MSVC string layout: a capacity above the inline capacity means the bytes live on the
        // heap at `text`; otherwise they sit in `inlineText`.
        if (name.capacity > samp::MsvcString::kInlineCapacity)
        {
            if (name.text != 0)
            {
                // A heap string whose pointer is 0 yields an empty name.
                ansi.resize(name.size);
                host::memory::ReadBytes(name.text, ansi.data(), ansi.size());
            }
        }
        else
        {
            // The size is clamped to the inline capacity, so a larger recorded size copies only
            // the inline buffer.
            ansi.assign(name.inlineText, std::min<std::size_t>(name.size, samp::MsvcString::kInlineCapacity));
        }
        return String(ansi, Encoding::Ansi).ToString(Encoding::Utf8);
    }

    std::uint16_t LocalPlayerId()
    {
        const GameAddress pool = PlayerPool();
        if (pool == 0)
        {
            return 0;
        }
        // The local block is a region inside the pool, so its address is taken with Address rather
        // than read as a pointer.
        return SAMP::Resolve(kLocalId).Read(SAMP::Resolve(kPlayerPoolLocal).Address(pool));
    }

    void ForEachPlacedPlayer(std::uint16_t limit, const std::function<void(const PlacedPlayer&)>& visit)
    {
        const GameAddress pool = PlayerPool();
        if (pool == 0)
        {
            return;
        }
        // Ids run from 0 to limit - 1; a limit of 0 visits nothing.
        for (std::uint16_t id = 0; id < limit; ++id)
        {
            if (SAMP::Resolve(kPlayerPoolSlotInUse).At(id).Read(pool) == 0)
            {
                continue;
            }
            const GameAddress record = SAMP::Resolve(kPlayerPoolRemote).At(id).Read(pool);
            const GameAddress player = record == 0 ? 0 : SAMP::Resolve(kRemotePlayer).Read(record);
            // Each link is read only when the one before it is nonzero; a player whose chain ends
            // before a game ped is not visited.
            const GameAddress sampPed = player == 0 ? 0 : SAMP::Resolve(kRemotePlayerSampPed).Read(player);
            const GameAddress gamePed = sampPed == 0 ? 0 : SAMP::Resolve(kSampPedGamePed).Read(sampPed);
            if (gamePed != 0)
            {
                visit(PlacedPlayer{id, record, gamePed});
            }
        }
    }

    std::string RemoteName(GameAddress record)
    {
        return ReadName(SAMP::Resolve(kRemoteName).Address(record));
    }

    bool IsConnected()
    {
        const GameAddress netGame = SAMP::ReadGlobal(samp::globals::kNetGame);
        const GameAddress rakClient = netGame == 0 ? 0 : SAMP::Resolve(kNetGameRakClient).Read(netGame);
        // The connected slot is called only on a nonzero RakClient; with no net game the result is
        // false.
        return rakClient != 0 && samp::slots::kIsConnected.Call(rakClient);
    }
}
