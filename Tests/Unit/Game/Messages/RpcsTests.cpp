/*
 * Tests the bit layouts of the RPC message structs: where their fields fall, their total lengths,
 * and that write-then-read gives back the same message. Each `Write`/`Read` pair goes through
 * `BitStream`, using the `message_bits` helpers to slice and truncate streams. The tests check
 * several rules. A short stream must fail without reading past its end. A failed read leaves the
 * fields it did not reach as they were. `ShowTextDraw::OverwritePosition` and
 * `ReplaceClientVersion` edit a written stream in place and keep its read offset.
 */
#include "Client/Private/Game/SAMP/Messages/Rpcs.h"

#include "Unit/Game/Messages/MessageBits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace samp::messages;
    using namespace message_bits;

    // Each field gets a distinct value, so a swapped or shifted field shows up in the offset and
    // round-trip checks. The 13-character text fixes the text offsets used below.
    ShowTextDraw SampleTextDraw()
    {
        ShowTextDraw draw;
        draw.textDrawId = 2048;
        draw.flags = 0x15;
        draw.letterWidth = 0.48f;
        draw.letterHeight = 1.12f;
        draw.letterColour = 0xFFFFFFFF;
        draw.lineWidth = 640.0f;
        draw.lineHeight = 480.0f;
        draw.boxColour = 0x80000000;
        draw.shadow = 1;
        draw.outline = 2;
        draw.backgroundColour = 0xFF000000;
        draw.style = 4;
        draw.selectable = 1;
        draw.x = 560.5f;
        draw.y = 10.25f;
        draw.modelId = 411;
        draw.rotationX = -16.0f;
        draw.rotationY = 0.5f;
        draw.rotationZ = -55.0f;
        draw.zoom = 1.25f;
        draw.colour1 = 3;
        draw.colour2 = 65535;
        draw.text = "LD_SPAC:white";
        return draw;
    }

    InitGame SampleInitGame()
    {
        InitGame init;
        init.zoneNames = true;
        init.cjWalk = false;
        init.allowWeapons = true;
        init.limitChatRadius = true;
        init.chatRadius = 200.0f;
        init.stuntBonus = false;
        init.nameTagDistance = 70.0f;
        init.disableEnterExits = true;
        init.nameTagLineOfSight = false;
        init.manualVehicleEngine = true;
        init.spawnsAvailable = 300;
        init.playerId = 0x2A7;
        return init;
    }

    // `marker` is passed in so the same sample can be written with or without its optional
    // trailing byte.
    WorldPlayerAdd SampleWorldPlayerAdd(std::optional<std::uint8_t> marker)
    {
        WorldPlayerAdd add;
        add.playerId = 999;
        add.team = 255;
        add.skin = 294;
        add.x = 1958.33f;
        add.y = 1343.12f;
        add.z = 15.36f;
        add.facing = 270.0f;
        add.colour = 0xFF8C13FF;
        add.fightingStyle = 4;
        for (std::size_t i = 0; i < add.skillLevels.size(); ++i)
        {
            // This gives each skill level a different value (1, 101, 201, ...), so misordered
            // entries do not round-trip equal.
            add.skillLevels[i] = static_cast<std::uint16_t>(100 * i + 1);
        }
        add.marker = marker;
        return add;
    }

    // The client version is a parameter because the rewrite tests vary its length, and the length
    // changes the stream's size.
    ClientJoin SampleClientJoin(std::string clientVersion)
    {
        ClientJoin join;
        join.version = 4057;
        join.mod = 1;
        join.name = "Ivan_Petrov";
        join.challengeResponse = 0xDEADBEEF;
        join.key = "15121F6F18550C00AC4B4F8A167D0379BB0ACA99043";
        join.clientVersion = std::move(clientVersion);
        join.trailing = {0x12, 0x34, 0x56, 0x78};
        return join;
    }

    ServerJoin SampleServerJoin()
    {
        ServerJoin join;
        join.playerId = 17;
        join.colour = 0x11223344;
        join.npc = 0;
        join.name = "Anna_Smirnova";
        return join;
    }

    // The fields the Part names sit where the SA:MP 0.3.7 layouts put them.
    TEST(RpcLayouts, FieldsSitAtTheirBitOffsets)
    {
        struct Case
        {
            const char* name;
            BitStream stream;
            std::size_t at;
            std::vector<std::uint8_t> expected;
        };
        // The offsets follow from the field order. In ShowTextDraw, x sits at bit 280 and y 32
        // bits later at 312. The 16-bit text length is at 520 and the text follows at 536. In
        // WorldPlayerAdd the marker comes right after the 400 bits the fields before it take up.
        // `expected.size() * 8` turns each expected byte run into the bit count to slice.
        const std::vector<Case> cases = {
            {"GivePlayerMoney amount", Written(GivePlayerMoney{-2500}), 0, LittleEndian<std::int32_t>(-2500)},
            {"SetPlayerWantedLevel level", Written(SetPlayerWantedLevel{6}), 0, {6}},
            {"WorldPlayerAdd player id", Written(SampleWorldPlayerAdd(0xA5)), 0, LittleEndian<std::uint16_t>(999)},
            {"WorldPlayerAdd marker", Written(SampleWorldPlayerAdd(0xA5)), 400, {0xA5}},
            {"ShowTextDraw x", Written(SampleTextDraw()), 280, LittleEndian(560.5f)},
            {"ShowTextDraw y", Written(SampleTextDraw()), 312, LittleEndian(10.25f)},
            {"ShowTextDraw text length", Written(SampleTextDraw()), 520, LittleEndian<std::uint16_t>(13)},
            {"ShowTextDraw text", Written(SampleTextDraw()), 536, Bytes("LD_SPAC:white")},
            {"InitGame player id", Written(SampleInitGame()), 104, LittleEndian<std::uint16_t>(0x2A7)},
            {"WorldVehicleAdd vehicle id", Written(WorldVehicleAdd{1999, 560}), 0, LittleEndian<std::uint16_t>(1999)},
            {"WorldVehicleAdd model id", Written(WorldVehicleAdd{1999, 560}), 16, LittleEndian<std::int32_t>(560)},
            {"ClientJoin name length", Written(SampleClientJoin("0.3.7")), 40, {11}},
            {"ServerJoin name", Written(SampleServerJoin()), 64, Bytes("Anna_Smirnova")},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(BitsAt(c.stream, c.at, c.expected.size() * 8), c.expected) << c.name;
        }
    }

    TEST(RpcLayouts, LayoutsHaveTheirStandardLengths)
    {
        struct Case
        {
            const char* name;
            BitStream stream;
            std::size_t bits;
        };
        // The ClientJoin total adds up each field in order. That is 32 (version), 8 (mod), then an
        // 8-bit length and 11 name bytes, and 32 (challenge response). Next come an 8-bit length
        // and 43 key bytes, then an 8-bit length and 5 version bytes for "0.3.7", and finally 32
        // trailing bits. The total is 600 bits. ResetPlayerMoney writes nothing at all.
        const std::vector<Case> cases = {
            {"WorldPlayerAdd of a standard server", Written(SampleWorldPlayerAdd(std::nullopt)), 400},
            {"WorldPlayerAdd with the marker", Written(SampleWorldPlayerAdd(0)), 408},
            {"ShowTextDraw", Written(SampleTextDraw()), 536 + 13 * 8},
            {"InitGame up to the player id", Written(SampleInitGame()), 120},
            {"ClientJoin", Written(SampleClientJoin("0.3.7")), 32 + 8 + 8 + 11 * 8 + 32 + 8 + 43 * 8 + 8 + 5 * 8 + 32},
            {"ServerQuit", Written(ServerQuit{4, 2}), 24},
            {"ResetPlayerMoney", Written(ResetPlayerMoney{}), 0},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.stream.BitsWritten(), c.bits) << c.name;
        }
    }

    // Writes `message`, reads it back from a stream that begins `offset` bits
    // into a byte, and expects the same message with every bit consumed.
    template <typename Message>
    void ExpectRoundTrip(const Message& message, const char* name)
    {
        // Offset 3 starts the message partway into a byte. A layout that only works on
        // byte-aligned streams passes at 0 but fails here.
        for (std::size_t offset : {0, 3})
        {
            BitStream stream;
            for (std::size_t i = 0; i < offset; ++i)
            {
                stream.WriteBit(true);
            }
            message.Write(stream);
            // This skips the padding bits so that reading starts exactly where `Write` began.
            stream.IgnoreBits(offset);
            Message read;
            EXPECT_TRUE(read.Read(stream)) << name << " at " << offset;
            EXPECT_TRUE(read == message) << name << " at " << offset;
            // Zero unread bits means `Read` used every bit `Write` produced, no more and no less.
            EXPECT_EQ(stream.BitsUnread(), 0u) << name << " at " << offset;
        }
    }

    TEST(RpcLayouts, EveryLayoutRoundTrips)
    {
        // The most negative `int32_t` is written as `-2147483647 - 1` because the literal
        // 2147483648 does not fit in `int`.
        ExpectRoundTrip(GivePlayerMoney{-2147483647 - 1}, "GivePlayerMoney");
        ExpectRoundTrip(ResetPlayerMoney{}, "ResetPlayerMoney");
        ExpectRoundTrip(SampleClientJoin(""), "ClientJoin, empty version");
        ExpectRoundTrip(SampleClientJoin("0.3.7-R3"), "ClientJoin");
        ExpectRoundTrip(SampleWorldPlayerAdd(std::nullopt), "WorldPlayerAdd without marker");
        ExpectRoundTrip(SampleWorldPlayerAdd(0), "WorldPlayerAdd with marker 0");
        ExpectRoundTrip(SampleWorldPlayerAdd(1), "WorldPlayerAdd with marker 1");
        ExpectRoundTrip(SetPlayerWantedLevel{255}, "SetPlayerWantedLevel");
        ExpectRoundTrip(SampleTextDraw(), "ShowTextDraw");
        ShowTextDraw longText = SampleTextDraw();
        // 800 bytes is more than a one-byte length can hold, so this checks that the text length
        // uses its full 16 bits. The byte `\xC0` also has its top bit set, which catches text
        // bytes being sign-extended.
        longText.text = std::string(800, '\xC0');
        ExpectRoundTrip(longText, "ShowTextDraw with an 800-byte text");
        ExpectRoundTrip(SampleServerJoin(), "ServerJoin");
        ExpectRoundTrip(ServerQuit{1000, 2}, "ServerQuit");
        ExpectRoundTrip(SampleInitGame(), "InitGame");
        ExpectRoundTrip(WorldVehicleAdd{65535, -1}, "WorldVehicleAdd");
    }

    TEST(RpcLayouts, AnOverlongTextIsCutToWhatItsLengthCanSay)
    {
        ServerJoin join = SampleServerJoin();
        // A 300-byte name cannot fit a one-byte length. The test expects the length byte at bit 56
        // to read 255, and the name to come back as its first 255 bytes.
        join.name = std::string(300, 'n');
        BitStream stream = Written(join);
        EXPECT_EQ(BitsAt(stream, 56, 8), std::vector<std::uint8_t>{255});

        ServerJoin read;
        ASSERT_TRUE(read.Read(stream));
        EXPECT_EQ(read.name, std::string(255, 'n'));
        EXPECT_EQ(stream.BitsUnread(), 0u);
    }

    // Every prefix of a message that ends before its last field fails to
    // read, never reads past the prefix, and leaves the fields it could not
    // read as they were.
    template <typename Message>
    void ExpectEveryPrefixFails(const Message& message, std::size_t shortest, const char* name)
    {
        const BitStream whole = Written(message);
        // Prefixes run from `shortest` up to one bit short of the whole message. The full stream
        // is not included, because it must succeed.
        for (std::size_t bits = shortest; bits < whole.BitsWritten(); ++bits)
        {
            BitStream prefix = Truncated(whole, bits);
            Message read;
            EXPECT_FALSE(read.Read(prefix)) << name << ", " << bits << " bits";
            // The read offset after a failure must stay inside the prefix, which shows `Read`
            // never went past the stream's end.
            EXPECT_LE(prefix.ReadOffset(), bits) << name;
            // What was read is the start of the message.
            const BitStream rewritten = Written(read);
            // Rewriting the partly read message and comparing the first `ReadOffset()` bits checks
            // that every field read so far holds the original value.
            EXPECT_EQ(BitsAt(rewritten, 0, prefix.ReadOffset()), BitsAt(whole, 0, prefix.ReadOffset())) << name;
        }
    }

    TEST(RpcLayouts, ShortStreamsFailWithoutReadingPastTheirEnd)
    {
        ExpectEveryPrefixFails(GivePlayerMoney{77}, 0, "GivePlayerMoney");
        ExpectEveryPrefixFails(SampleClientJoin("0.3.7"), 0, "ClientJoin");
        // Up to the skill levels: the marker is optional.
        ExpectEveryPrefixFails(SampleWorldPlayerAdd(std::nullopt), 0, "WorldPlayerAdd");
        ExpectEveryPrefixFails(SetPlayerWantedLevel{3}, 0, "SetPlayerWantedLevel");
        ExpectEveryPrefixFails(SampleTextDraw(), 0, "ShowTextDraw");
        ExpectEveryPrefixFails(SampleServerJoin(), 0, "ServerJoin");
        ExpectEveryPrefixFails(ServerQuit{5, 1}, 0, "ServerQuit");
        ExpectEveryPrefixFails(SampleInitGame(), 0, "InitGame");
        ExpectEveryPrefixFails(WorldVehicleAdd{7, 411}, 0, "WorldVehicleAdd");
    }

    TEST(RpcLayouts, AFailedReadKeepsTheFieldsItDidNotReach)
    {
        // Cut inside y: x is read, y and everything after keep their values.
        BitStream prefix = Truncated(Written(SampleTextDraw()), 330);
        ShowTextDraw draw;
        draw.y = -1.0f;
        draw.text = "kept";
        EXPECT_FALSE(draw.Read(prefix));
        EXPECT_EQ(draw.x, 560.5f);
        EXPECT_EQ(draw.y, -1.0f);
        EXPECT_EQ(draw.text, "kept");
        EXPECT_EQ(prefix.ReadOffset(), 312u);

        // Cut inside a text: neither its length nor its bytes are taken.
        BitStream name = Truncated(Written(SampleServerJoin()), 64 + 5 * 8);
        ServerJoin join;
        join.name = "kept";
        EXPECT_FALSE(join.Read(name));
        EXPECT_EQ(join.colour, 0x11223344u);
        EXPECT_EQ(join.name, "kept");
        EXPECT_EQ(name.ReadOffset(), 56u);
    }

    TEST(RpcLayouts, PlayerAddWithoutTheMarkerReadsAsAStandardOne)
    {
        BitStream stream = Written(SampleWorldPlayerAdd(std::nullopt));
        WorldPlayerAdd read;
        read.marker = 9;
        ASSERT_TRUE(read.Read(stream));
        EXPECT_EQ(read.playerId, 999);
        // The field keeps its value when the byte is absent.
        EXPECT_EQ(read.marker, std::optional<std::uint8_t>(9));

        BitStream marked = Written(SampleWorldPlayerAdd(0));
        WorldPlayerAdd fresh;
        ASSERT_TRUE(fresh.Read(marked));
        EXPECT_EQ(fresh.marker, std::optional<std::uint8_t>(0));
    }

    TEST(RpcLayouts, TextDrawPositionIsWrittenBackInPlace)
    {
        const ShowTextDraw original = SampleTextDraw();
        BitStream stream = Written(original);
        // A nonzero read offset is set first, so the test can check that `OverwritePosition` does
        // not move it.
        stream.SetReadOffset(100);

        ShowTextDraw moved = original;
        moved.x = 999.0f;
        moved.y = 16.5f;
        ASSERT_TRUE(moved.OverwritePosition(stream));
        EXPECT_EQ(stream.BitsWritten(), Written(original).BitsWritten());
        EXPECT_EQ(stream.ReadOffset(), 100u);
        // The stream must equal a fresh write of `moved`. Only x and y differ from the original,
        // so any other bit that changes fails the comparison.
        EXPECT_TRUE(stream == Written(moved));

        // A stream that ends before y's last bit is left alone.
        for (std::size_t bits : {0, 280, 311, 343})
        {
            BitStream shortStream = Truncated(Written(original), bits);
            const BitStream before = shortStream;
            EXPECT_FALSE(moved.OverwritePosition(shortStream)) << bits;
            EXPECT_TRUE(shortStream == before) << bits;
        }
        BitStream justEnough = Truncated(Written(original), 344);
        EXPECT_TRUE(moved.OverwritePosition(justEnough));
        EXPECT_EQ(BitsAt(justEnough, 280, 64), BitsAt(Written(moved), 280, 64));
    }

    TEST(ClientJoinRewrite, TheNewVersionReplacesTheOldAndTheTrailingBitsSurvive)
    {
        const std::string longVersion(40, 'v');
        // The versions before and after include empty, short and 40-character strings. So the
        // rewrite both shrinks and grows the stream, and the trailing bits have to move either
        // way.
        for (const std::string& before : {std::string(), std::string("0.3.7-R3"), longVersion})
        {
            for (const std::string& after : {std::string(), std::string("0.3.7"), std::string("VLM-1.0.0"), longVersion})
            {
                const ClientJoin original = SampleClientJoin(before);
                BitStream stream = Written(original);
                // Bit 8 is an arbitrary nonzero read offset, and the rewrite must leave it in
                // place.
                stream.SetReadOffset(8);
                ASSERT_TRUE(ReplaceClientVersion(stream, after)) << before << " -> " << after;
                EXPECT_EQ(stream.ReadOffset(), 8u);

                ClientJoin expected = original;
                expected.clientVersion = after;
                EXPECT_TRUE(stream == Written(expected)) << before << " -> " << after;
                stream.SetReadOffset(0);
                ClientJoin read;
                ASSERT_TRUE(read.Read(stream));
                EXPECT_EQ(read.clientVersion, after);
                EXPECT_EQ(read.trailing, original.trailing);
                EXPECT_EQ(stream.BitsUnread(), 0u);
            }
        }
    }

    TEST(ClientJoinRewrite, AShortRequestIsLeftAsItWas)
    {
        const BitStream whole = Written(SampleClientJoin("0.3.7"));
        for (std::size_t bits = 0; bits < whole.BitsWritten(); ++bits)
        {
            BitStream prefix = Truncated(whole, bits);
            // Putting the read offset halfway into each prefix checks that a failed rewrite
            // restores the offset as well as the bits.
            prefix.SetReadOffset(bits / 2);
            const BitStream before = prefix;
            EXPECT_FALSE(ReplaceClientVersion(prefix, "VLM-1.0.0")) << bits;
            EXPECT_TRUE(prefix == before) << bits;
            EXPECT_EQ(prefix.ReadOffset(), bits / 2) << bits;
        }
    }

    TEST(ClientJoinRewrite, AVersionLongerThanAByteLengthIsRefused)
    {
        BitStream stream = Written(SampleClientJoin("0.3.7"));
        const BitStream before = stream;
        // The version length is a single byte. So 256 characters is refused and leaves the stream
        // unchanged, while 255 is the longest version accepted.
        EXPECT_FALSE(ReplaceClientVersion(stream, std::string(256, 'v')));
        EXPECT_TRUE(stream == before);
        EXPECT_TRUE(ReplaceClientVersion(stream, std::string(255, 'v')));
    }
}
