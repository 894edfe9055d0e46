/*
 * Builds the JSON player list from SA:MP's player pool. The local player comes first, read from
 * the pool's local block. Then each slot from 0 up to the pool's largest id (capped at 1003) is
 * checked for use and for a remote player object. Each entry goes through Entry, which drops the
 * colour's low byte. Colours come from calling SA:MP's own colour functions on the player objects.
 * Names are decoded by samp_players::ReadName.
 */
#include "Client/Private/Game/SAMP/PlayerList.h"

#include "Client/Private/Game/SAMP/Players.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/Memory.h"
#include "Host/Public/SampDescriptors.h"
#include "Shared/Public/String.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace
{
    // Caps the loop over slots whatever the pool reports: a largest id of 5000 still stops the
    // loop at 1003.
    constexpr std::int32_t kLargestPlayerId = 1003;
    constexpr std::uint32_t kColourAlphaBits = 8;

    nlohmann::json Entry(std::int32_t id, std::string name, std::int32_t score, std::uint32_t colour,
                         std::int32_t ping)
    {
        // Shifting right by 8 drops the low byte, so 0xFF8000AA becomes 0xFF8000.
        return {{"id", id}, {"name", std::move(name)}, {"score", score}, {"color", colour >> kColourAlphaBits},
                {"ping", ping}};
    }
}

std::optional<nlohmann::json> BuildPlayerList()
{
    using namespace samp::members;
    const GameAddress pool = samp_players::PlayerPool();
    if (pool == 0)
    {
        return std::nullopt;
    }

    nlohmann::json list = nlohmann::json::array();
    const GameAddress local = SAMP::Resolve(kPlayerPoolLocal).Address(pool);
    const GameAddress localPlayer = SAMP::Resolve(kLocalPlayer).Read(local);
    // Without a local player object the colour function is not called, and the local entry carries
    // colour 0.
    const std::uint32_t localColour =
        localPlayer == 0 ? 0 : SAMP::Resolve(samp::functions::kLocalPlayerColour).Call(localPlayer);
    // The local entry is pushed even when the local player object is 0; its id, name, score and
    // ping come from the pool's local block either way.
    list.push_back(Entry(SAMP::Resolve(kLocalId).Read(local), samp_players::ReadName(SAMP::Resolve(kLocalName).Address(local)),
                         SAMP::Resolve(kLocalScore).Read(local), localColour, SAMP::Resolve(kLocalPing).Read(local)));

    const std::int32_t largest = std::min(SAMP::Resolve(kPlayerPoolLargestId).Read(pool), kLargestPlayerId);
    for (std::int32_t id = 0; id <= largest; ++id)
    {
        const auto index = static_cast<std::uint32_t>(id);
        if (SAMP::Resolve(kPlayerPoolSlotInUse).At(index).Read(pool) == 0)
        {
            continue;
        }
        const GameAddress record = SAMP::Resolve(kPlayerPoolRemote).At(index).Read(pool);
        // A slot marked in use but with no record or no player object is skipped, so the listed
        // ids can have gaps.
        const GameAddress player = record == 0 ? 0 : SAMP::Resolve(kRemotePlayer).Read(record);
        if (player == 0)
        {
            continue;
        }
        list.push_back(Entry(id, samp_players::ReadName(SAMP::Resolve(kRemoteName).Address(record)),
                             SAMP::Resolve(kRemoteScore).Read(record),
                             SAMP::Resolve(samp::functions::kRemotePlayerColour).Call(player),
                             SAMP::Resolve(kRemotePing).Read(record)));
    }
    return list;
}
