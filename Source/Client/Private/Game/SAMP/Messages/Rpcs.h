#pragma once

#include "Client/Private/Game/SAMP/Messages/RpcNames.h"
#include "Shared/Public/BitStream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The parameters of the SA:MP 0.3.7 RPCs the client reads or rewrites, one
// struct per layout. Each reads itself from a parameters stream and writes
// itself to one:
//
//     samp::messages::ShowTextDraw draw;
//     if (draw.Read(params)) ...        // false: the stream ran out
//     draw.x = 999.0f;
//     draw.OverwritePosition(params);   // in place, same length
//
// Read stops at the first field the stream cannot hold and answers false;
// the fields before it have their values, that field and the ones after it
// keep theirs (the defaults below). It never reads past the stream's bits and
// never throws. Texts are the bytes as they came (ANSI).
namespace samp::messages
{
    // 18: the amount is added to the player's money.
    struct GivePlayerMoney
    {
        static constexpr RpcId kId = RpcId::ScrGivePlayerMoney;

        std::int32_t amount = 0;

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const GivePlayerMoney&, const GivePlayerMoney&) = default;
    };

    // 20: no parameters.
    struct ResetPlayerMoney
    {
        static constexpr RpcId kId = RpcId::ScrResetPlayerMoney;

        bool Read(BitStream&)
        {
            return true;
        }
        void Write(BitStream&) const {}

        friend bool operator==(const ResetPlayerMoney&, const ResetPlayerMoney&) = default;
    };

    // 25, sent by the client: the join request.
    struct ClientJoin
    {
        static constexpr RpcId kId = RpcId::ClientJoin;

        std::int32_t version = 0;
        std::uint8_t mod = 0;
        std::string name;                    // text(u8)
        std::uint32_t challengeResponse = 0;
        std::string key;                     // text(u8)
        std::string clientVersion;           // text(u8)
        std::array<std::uint8_t, 4> trailing{}; // the 32 bits after the client version, as they lie

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const ClientJoin&, const ClientJoin&) = default;
    };

    // Puts `version` in place of the client version text of the join request
    // in `stream` (its parameters, from bit 0), keeping the 32 bits after it:
    // skips to the name length at bit 40, the name, the challenge response and
    // the key; truncates the stream before the client version length and
    // writes the new length and text, then the 32 saved bits. Answers false,
    // and leaves the stream as it was, when the stream is too short for that
    // layout or `version` longer than a u8 length can say. The read offset is
    // left where it was.
    bool ReplaceClientVersion(BitStream& stream, std::string_view version);

    // 32: a player is added to the world. Standard servers end after the
    // skill levels (400 bits); the community's server appends a marker byte.
    struct WorldPlayerAdd
    {
        static constexpr RpcId kId = RpcId::ScrWorldPlayerAdd;

        std::uint16_t playerId = 0;
        std::uint8_t team = 0;
        std::uint32_t skin = 0;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float facing = 0.0f;
        std::uint32_t colour = 0;
        std::uint8_t fightingStyle = 0;
        std::array<std::uint16_t, 11> skillLevels{};
        std::optional<std::uint8_t> marker; // absent when the stream ends after the skill levels

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const WorldPlayerAdd&, const WorldPlayerAdd&) = default;
    };

    // 133.
    struct SetPlayerWantedLevel
    {
        static constexpr RpcId kId = RpcId::ScrSetPlayerWantedLevel;

        std::uint8_t level = 0;

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const SetPlayerWantedLevel&, const SetPlayerWantedLevel&) = default;
    };

    // 134: a text draw is shown.
    struct ShowTextDraw
    {
        static constexpr RpcId kId = RpcId::ScrShowTextDraw;
        // Where x and y lie in the parameters.
        static constexpr std::size_t kPositionBit = 280;

        std::uint16_t textDrawId = 0;
        std::uint8_t flags = 0;
        float letterWidth = 0.0f;
        float letterHeight = 0.0f;
        std::uint32_t letterColour = 0;
        float lineWidth = 0.0f;
        float lineHeight = 0.0f;
        std::uint32_t boxColour = 0;
        std::uint8_t shadow = 0;
        std::uint8_t outline = 0;
        std::uint32_t backgroundColour = 0;
        std::uint8_t style = 0;
        std::uint8_t selectable = 0;
        float x = 0.0f;
        float y = 0.0f;
        std::uint16_t modelId = 0;
        float rotationX = 0.0f;
        float rotationY = 0.0f;
        float rotationZ = 0.0f;
        float zoom = 0.0f;
        std::uint16_t colour1 = 0;
        std::uint16_t colour2 = 0;
        std::string text; // text(u16)

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const ShowTextDraw&, const ShowTextDraw&) = default;
        // Writes x and y over the ones in `stream` (these parameters as
        // received), leaving its length and read offset alone; false, and
        // nothing written, when the stream does not reach past y.
        bool OverwritePosition(BitStream& stream) const;
    };

    // 137: a player joins the server.
    struct ServerJoin
    {
        static constexpr RpcId kId = RpcId::ScrServerJoin;

        std::uint16_t playerId = 0;
        std::uint32_t colour = 0;
        std::uint8_t npc = 0;
        std::string name; // text(u8)

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const ServerJoin&, const ServerJoin&) = default;
    };

    // 138: a player leaves the server.
    struct ServerQuit
    {
        static constexpr RpcId kId = RpcId::ScrServerQuit;

        std::uint16_t playerId = 0;
        std::uint8_t reason = 0;

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const ServerQuit&, const ServerQuit&) = default;
    };

    // 139: the game's settings on connection, up to the local player's id (the
    // rest of the layout is not read).
    struct InitGame
    {
        static constexpr RpcId kId = RpcId::ScrInitGame;

        bool zoneNames = false;
        bool cjWalk = false;
        bool allowWeapons = false;
        bool limitChatRadius = false;
        float chatRadius = 0.0f;
        bool stuntBonus = false;
        float nameTagDistance = 0.0f;
        bool disableEnterExits = false;
        bool nameTagLineOfSight = false;
        bool manualVehicleEngine = false;
        std::uint32_t spawnsAvailable = 0;
        std::uint16_t playerId = 0;

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const InitGame&, const InitGame&) = default;
    };

    // 164: a vehicle is added to the world; only its id and model are read
    // (the rest of the layout is not).
    struct WorldVehicleAdd
    {
        static constexpr RpcId kId = RpcId::ScrWorldVehicleAdd;

        std::uint16_t vehicleId = 0;
        std::int32_t modelId = 0;

        bool Read(BitStream& stream);
        void Write(BitStream& stream) const;

        friend bool operator==(const WorldVehicleAdd&, const WorldVehicleAdd&) = default;
    };
}
