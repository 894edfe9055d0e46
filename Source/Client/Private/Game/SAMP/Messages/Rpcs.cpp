/*
 * Binds each RPC parameter struct to one compile-time layout: an ordered list of member pointers,
 * with Text8 or Text16 wrapping the texts the header gives a u8 or u16 length. Read and Write are
 * ReadFields and WriteFields over that same layout, so both directions keep one field order.
 * WorldPlayerAdd adds its optional trailing byte by hand after the layout. ReplaceClientVersion
 * and ShowTextDraw::OverwritePosition skip the round trip and rewrite bits of an already-built
 * parameter stream at positions that follow from these layouts.
 */
#include "Client/Private/Game/SAMP/Messages/Rpcs.h"

#include "Client/Private/Game/SAMP/Messages/Fields.h"

namespace samp::messages
{
    using fields::Layout;
    using fields::ReadFields;
    using fields::Text16;
    using fields::Text8;
    using fields::WriteFields;

    namespace
    {
        constexpr auto kGivePlayerMoney = Layout(&GivePlayerMoney::amount);

        // ReplaceClientVersion walks this same order by hand: version, mod, name, a 32-bit
        // challenge response, key, client version, then the trailing bytes. Reordering these
        // fields breaks that walk.
        constexpr auto kClientJoin =
            Layout(&ClientJoin::version, &ClientJoin::mod, Text8(&ClientJoin::name), &ClientJoin::challengeResponse,
                   Text8(&ClientJoin::key), Text8(&ClientJoin::clientVersion), &ClientJoin::trailing);

        // The marker after the skill levels is not part of the standard layout.
        constexpr auto kWorldPlayerAdd =
            Layout(&WorldPlayerAdd::playerId, &WorldPlayerAdd::team, &WorldPlayerAdd::skin, &WorldPlayerAdd::x,
                   &WorldPlayerAdd::y, &WorldPlayerAdd::z, &WorldPlayerAdd::facing, &WorldPlayerAdd::colour,
                   &WorldPlayerAdd::fightingStyle, &WorldPlayerAdd::skillLevels);

        constexpr auto kSetPlayerWantedLevel = Layout(&SetPlayerWantedLevel::level);

        // The field widths before x add up to kPositionBit: 16 + 8 + 32×6 + 8 + 8 + 32 + 8 + 8 =
        // 280. Inserting or resizing any of those fields moves x and y.
        constexpr auto kShowTextDraw = Layout(
            &ShowTextDraw::textDrawId, &ShowTextDraw::flags, &ShowTextDraw::letterWidth, &ShowTextDraw::letterHeight,
            &ShowTextDraw::letterColour, &ShowTextDraw::lineWidth, &ShowTextDraw::lineHeight, &ShowTextDraw::boxColour,
            &ShowTextDraw::shadow, &ShowTextDraw::outline, &ShowTextDraw::backgroundColour, &ShowTextDraw::style,
            &ShowTextDraw::selectable, &ShowTextDraw::x, &ShowTextDraw::y, &ShowTextDraw::modelId,
            &ShowTextDraw::rotationX, &ShowTextDraw::rotationY, &ShowTextDraw::rotationZ, &ShowTextDraw::zoom,
            &ShowTextDraw::colour1, &ShowTextDraw::colour2, Text16(&ShowTextDraw::text));

        constexpr auto kServerJoin =
            Layout(&ServerJoin::playerId, &ServerJoin::colour, &ServerJoin::npc, Text8(&ServerJoin::name));

        constexpr auto kServerQuit = Layout(&ServerQuit::playerId, &ServerQuit::reason);

        constexpr auto kInitGame =
            Layout(&InitGame::zoneNames, &InitGame::cjWalk, &InitGame::allowWeapons, &InitGame::limitChatRadius,
                   &InitGame::chatRadius, &InitGame::stuntBonus, &InitGame::nameTagDistance,
                   &InitGame::disableEnterExits, &InitGame::nameTagLineOfSight, &InitGame::manualVehicleEngine,
                   &InitGame::spawnsAvailable, &InitGame::playerId);

        constexpr auto kWorldVehicleAdd = Layout(&WorldVehicleAdd::vehicleId, &WorldVehicleAdd::modelId);

        // Where the join request's name length lies: after the i32 version and
        // the u8 mod.
        constexpr std::size_t kJoinNameLengthBit = 40;
    }

    bool GivePlayerMoney::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kGivePlayerMoney);
    }

    void GivePlayerMoney::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kGivePlayerMoney);
    }

    bool ClientJoin::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kClientJoin);
    }

    void ClientJoin::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kClientJoin);
    }

    bool ReplaceClientVersion(BitStream& stream, std::string_view version)
    {
        // Saved so that every exit, including success, puts the read offset back where the caller
        // had it.
        const std::size_t readOffset = stream.ReadOffset();
        // This check runs before any offset moves, so a version that is too long leaves the stream
        // untouched. WriteText would otherwise cut it silently.
        if (version.size() > 0xFF)
        {
            return false;
        }
        // Skips a u8 length and that many bytes.
        const auto skipText = [&stream] {
            std::uint8_t length = 0;
            return stream.Read(length) && stream.IgnoreBits(std::size_t{length} * 8);
        };
        // The walk starts from the name length at bit 40, whatever the read offset was.
        stream.SetReadOffset(kJoinNameLengthBit);
        // These are the name, the 32-bit challenge response and the key.
        bool found = skipText() && stream.IgnoreBits(32) && skipText();
        // This is where the client version's length byte begins. Everything from here on gets
        // rewritten.
        const std::size_t clientVersionBit = stream.ReadOffset();
        std::uint8_t trailing[4] = {};
        // The four trailing bytes must be present. A stream that ends inside the old version or
        // before those bytes fails here.
        found = found && skipText() && stream.ReadBytes(trailing, sizeof(trailing));
        if (!found)
        {
            stream.SetReadOffset(readOffset);
            return false;
        }
        // Moving the write offset back drops the old version and the trailing bytes. For example,
        // with name "abc", key "k" and old version "0.3.7", this offset is 120 and the stream
        // ended at 200. With "VLM-1.0.0" it ends at 120 + 8 + 72 + 32 = 232.
        stream.SetWriteOffset(clientVersionBit);
        WriteText<std::uint8_t>(stream, version);
        stream.WriteBytes(trailing, sizeof(trailing));
        stream.SetReadOffset(readOffset);
        return true;
    }

    bool WorldPlayerAdd::Read(BitStream& stream)
    {
        if (!ReadFields(stream, *this, kWorldPlayerAdd))
        {
            return false;
        }
        // The marker is optional, so a stream that ends after the skill levels (400 bits) still
        // reads successfully, just without a marker.
        if (std::uint8_t value = 0; stream.Read(value))
        {
            marker = value;
        }
        return true;
    }

    void WorldPlayerAdd::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kWorldPlayerAdd);
        // The marker is written only when present, so a message read from a standard server writes
        // back at its original length.
        if (marker)
        {
            stream.Write(*marker);
        }
    }

    bool SetPlayerWantedLevel::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kSetPlayerWantedLevel);
    }

    void SetPlayerWantedLevel::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kSetPlayerWantedLevel);
    }

    bool ShowTextDraw::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kShowTextDraw);
    }

    void ShowTextDraw::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kShowTextDraw);
    }

    bool ShowTextDraw::OverwritePosition(BitStream& stream) const
    {
        // The stream needs 280 + 64 = 344 bits so that both 32-bit floats lie inside what was
        // written.
        if (stream.BitsWritten() < kPositionBit + 64)
        {
            return false;
        }
        stream.Overwrite(kPositionBit, x);
        stream.Overwrite(kPositionBit + 32, y);
        return true;
    }

    bool ServerJoin::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kServerJoin);
    }

    void ServerJoin::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kServerJoin);
    }

    bool ServerQuit::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kServerQuit);
    }

    void ServerQuit::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kServerQuit);
    }

    bool InitGame::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kInitGame);
    }

    void InitGame::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kInitGame);
    }

    bool WorldVehicleAdd::Read(BitStream& stream)
    {
        return ReadFields(stream, *this, kWorldVehicleAdd);
    }

    void WorldVehicleAdd::Write(BitStream& stream) const
    {
        WriteFields(stream, *this, kWorldVehicleAdd);
    }
}
