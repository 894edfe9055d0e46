#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <functional>
#include <string>

// SA:MP's players as the client reads them from its player pool.
namespace samp_players
{
    // The player pool; 0 while SA:MP has no net game or no pools.
    GameAddress PlayerPool();

    // A name field of SA:MP's (a runtime string in the ANSI code page), as UTF-8.
    std::string ReadName(GameAddress field);

    // The local player's id in the pool (0 while there is none).
    std::uint16_t LocalPlayerId();

    // A remote player whose slot is in use and who has a ped in the game.
    struct PlacedPlayer
    {
        std::uint16_t id = 0;
        GameAddress record = 0;
        GameAddress gamePed = 0;
    };

    // Calls `visit` for every such player with an id below `limit`, by id.
    void ForEachPlacedPlayer(std::uint16_t limit, const std::function<void(const PlacedPlayer&)>& visit);
    // The nickname of a remote player's record.
    std::string RemoteName(GameAddress record);

    // SA:MP's client is connected to the game server (slot 18 of its
    // RakClientInterface); false without a net game.
    bool IsConnected();
}
