#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameStructures.h"
#include "Host/Public/PerBuild.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

// SA:MP's player pool in the simulated samp.dll: the pools object the net
// game points to, the player pool with the local player's record inline and,
// by player id, whether the slot is in use and the remote player's record;
// and the functions that give a player's colour.
namespace host::sim
{
    struct SampPlayer
    {
        std::uint16_t id = 0;
        std::string name; // UTF-8; SA:MP keeps it in the ANSI code page
        std::int32_t score = 0;
        std::int32_t ping = 0;
        std::uint32_t colour = 0xFFFFFFFF; // 0xRRGGBBAA
    };

    class FakePlayerPool
    {
    public:
        // SA:MP 0.3.7's player slots: ids from 0 to 1003.
        static constexpr std::uint32_t kMaxPlayers = 1004;

        static FakePlayerPool& Instance();

        // Places the colour functions in samp.dll.
        void Define(const samp::Module& module);

        // SA:MP creates its pools along with the net game object.
        void Create(GameAddress netGame);

        // A player's record is filled (a remote one is created on first use).
        void SetLocal(const SampPlayer& player);
        void SetRemote(const SampPlayer& player);

        // Gives remote player `id` a ped in the game, standing at `position`:
        // SA:MP's ped object and the game's ped behind it, with a matrix.
        void SetRemotePosition(std::uint16_t id, const game::Vector3& position);

        // The local player's id (0 before the pool exists).
        std::uint16_t LocalId() const;

        // The remote player's record, 0 when the slot is not in use.
        GameAddress RemoteRecord(std::uint16_t id) const;

        // The text of a name field (ANSI), inline or on the heap.
        static std::string ReadName(GameAddress field);

    private:
        void RequirePool() const;
        void WriteName(GameAddress field, const std::string& utf8) const;
        GameAddress NewPlayerObject();
        std::uint32_t Colour(GameAddress playerObject);

        samp::Module module_;
        GameAddress pool_ = 0;
        GameAddress localPlayer_ = 0;
        std::set<std::uint16_t> inUse_;

        // By player object: what the colour functions answer.
        std::mutex mutex_;
        std::map<GameAddress, std::uint32_t> colours_;
    };
}
