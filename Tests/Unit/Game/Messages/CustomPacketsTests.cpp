/*
 * Round-trips each custom packet type through BuildCustomPacket, the frame reader and the packet's
 * own Read, and checks each payload's bit length against its layout. Prefix tests cut a written
 * payload at every bit. At each cut, Read must fail without reading past it and keep the fields it
 * read before the cut. Further tests pin down unknown kinds, the parameters tail of interface
 * messages and the cap on the title's length.
 */
#include "Client/Private/Game/SAMP/Messages/CustomPackets.h"

#include "Unit/Game/Messages/MessageBits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace samp::messages;
    using namespace message_bits;

    // A few bits that do not fill a byte, as a typed parameter list may end.
    BitStream SomeParameters()
    {
        // 8 + 32 + 16 + 3 = 59 bits, ending 3 bits into a byte; the 59 in the expected lengths
        // below is this stream.
        BitStream parameters;
        parameters.Write(std::uint8_t{4});
        parameters.Write(std::uint32_t{2});
        parameters.WriteBytes("ok", 2);
        parameters.WriteBit(true);
        parameters.WriteBit(false);
        parameters.WriteBit(true);
        return parameters;
    }

    VoiceControlPacket VoiceStart()
    {
        VoiceControlPacket voice;
        voice.kind = 1;
        // Credential A is 64 bytes and B is 32, each filled with distinct values so a swapped or
        // shifted byte shows.
        for (std::size_t i = 0; i < voice.credentialA.size(); ++i)
        {
            voice.credentialA[i] = static_cast<std::uint8_t>(i * 3 + 1);
        }
        for (std::size_t i = 0; i < voice.credentialB.size(); ++i)
        {
            voice.credentialB[i] = static_cast<std::uint8_t>(255 - i);
        }
        // Nine bytes, written after a one-byte length.
        voice.address = "127.0.0.1";
        voice.port = 7777;
        return voice;
    }

    NotificationPacket SampleNotification()
    {
        NotificationPacket notification;
        notification.kind = 1;
        notification.title = "\xCF\xF0\xE8\xE2\xE5\xF2"; // ANSI bytes, kept as they are
        notification.body = std::string(300, 'b');       // longer than a u8 length can say
        notification.durationMs = 3500;
        return notification;
    }

    template <typename Packet>
    Packet WithParameters(std::string name)
    {
        Packet packet;
        packet.name = std::move(name);
        packet.parameters = SomeParameters();
        return packet;
    }

    // Builds the whole packet, takes it apart as it arrives (223, then the
    // frame) and reads the payload back: the same packet, every bit used, and
    // the payload as long as its layout.
    template <typename Packet>
    void ExpectRoundTrip(const Packet& packet, std::size_t payloadBits, const char* name)
    {
        BitStream whole = BuildCustomPacket(packet);
        std::uint8_t id = 0;
        ASSERT_TRUE(whole.Read(id)) << name;
        EXPECT_EQ(id, kCustomPacketId) << name;

        CustomPacketFrame frame;
        // Read takes the sub byte and moves all the remaining bits into payload.
        ASSERT_TRUE(frame.Read(whole)) << name;
        EXPECT_EQ(frame.sub, static_cast<std::uint8_t>(Packet::kSub)) << name;
        EXPECT_EQ(frame.payload.BitsWritten(), payloadBits) << name;

        Packet read;
        EXPECT_TRUE(read.Read(frame.payload)) << name;
        EXPECT_TRUE(read == packet) << name;
        EXPECT_EQ(frame.payload.BitsUnread(), 0u) << name;
    }

    TEST(CustomPackets, EveryPayloadRoundTripsWithItsLayoutsLength)
    {
        ExpectRoundTrip(IgnoredPacket{513, true}, 17, "0");
        ExpectRoundTrip(VehicleStatePacket{0, true, 0}, 9, "2, speedometer");
        ExpectRoundTrip(VehicleStatePacket{1, false, 0}, 9, "2, car locked");
        // Kind 3 carries a 16-bit value after its kind byte, 8 + 16 = 24; kinds 0, 1 and 4 carry
        // one bit, 8 + 1 = 9.
        ExpectRoundTrip(VehicleStatePacket{3, false, 73}, 24, "2, fuel");
        ExpectRoundTrip(VehicleStatePacket{4, true, 0}, 9, "2, limit");
        ExpectRoundTrip(ConditionPacket{true, false}, 2, "3");
        ExpectRoundTrip(ConditionPacket{false, true}, 2, "3");
        ExpectRoundTrip(CoinsPacket{-7}, 32, "4");
        ExpectRoundTrip(SatietyPacket{65535}, 16, "5");
        ExpectRoundTrip(RubcPacket{123456789}, 32, "6");
        // Kind, a one-byte title length and 6 title bytes, a 16-bit length for the 300 body bytes,
        // then the 32-bit duration.
        ExpectRoundTrip(SampleNotification(), 8 + 8 + 6 * 8 + 16 + 300 * 8 + 32, "9");
        // One length byte, the 9 name bytes, then the 59 parameter bits.
        ExpectRoundTrip(WithParameters<InterfaceOpenPacket>("inventory"), 8 + 9 * 8 + 59, "11");
        ExpectRoundTrip(WithParameters<InterfaceEventPacket>("buy"), 8 + 3 * 8 + 59, "12");
        // An empty name still writes its zero length byte.
        ExpectRoundTrip(InterfaceEventPacket{}, 8, "12, no name, no parameters");
        ExpectRoundTrip(InterfaceClosePacket{}, 0, "13");
        VoiceControlPacket failed;
        failed.kind = 0;
        failed.code = 42;
        ExpectRoundTrip(failed, 16, "14, init failed");
        // Kind, credentials A and B, the address's length byte and 9 bytes, then the 16-bit port.
        ExpectRoundTrip(VoiceStart(), 8 + 64 * 8 + 32 * 8 + 8 + 9 * 8 + 16, "14, start");
        VoiceControlPacket allowed;
        allowed.kind = 2;
        allowed.allowed = 1;
        ExpectRoundTrip(allowed, 16, "14, allowed");
        ExpectRoundTrip(VoiceInitRequestPacket{}, 0, "14, sent");
    }

    TEST(CustomPackets, SentPacketsAreTheIdentifierTheSubAndThePayloadBits)
    {
        BitStream event = BuildCustomPacket(WithParameters<InterfaceEventPacket>("ok"));
        BitStream expected;
        expected.Write(std::uint8_t{223});
        expected.Write(std::uint8_t{12});
        expected.Write(std::uint8_t{2});
        expected.WriteBytes("ok", 2);
        expected.WriteStream(SomeParameters());
        EXPECT_TRUE(event == expected);
        // 223, sub 12, name length 2, the two name bytes and 59 parameter bits make 99 bits.
        EXPECT_EQ(event.BitsWritten(), 8u + 8 + 8 + 16 + 59);

        const std::vector<std::uint8_t> closed{223, 13};
        const std::vector<std::uint8_t> voice{223, 14};
        const auto bytes = [](const BitStream& s) { return std::vector<std::uint8_t>(s.Bytes().begin(), s.Bytes().end()); };
        EXPECT_EQ(bytes(BuildCustomPacket(InterfaceClosePacket{})), closed);
        EXPECT_EQ(bytes(BuildCustomPacket(VoiceInitRequestPacket{})), voice);
        // The overload taking a raw sub and a stream frames any payload the same way.
        EXPECT_EQ(bytes(BuildCustomPacket(7, BitStream())), (std::vector<std::uint8_t>{223, 7}));
    }

    TEST(CustomPackets, AFrameWithoutSubIdentifierIsNotRead)
    {
        BitStream empty;
        CustomPacketFrame frame;
        frame.sub = 5;
        EXPECT_FALSE(frame.Read(empty));
        // A failed frame read leaves the frame as it was.
        EXPECT_EQ(frame.sub, 5);

        BitStream sevenBits = Truncated(BitStream(std::vector<std::uint8_t>{9}), 7);
        EXPECT_FALSE(frame.Read(sevenBits));
        // Seven bits cannot hold the sub, and the read position stays where it started.
        EXPECT_EQ(sevenBits.ReadOffset(), 0u);

        BitStream subOnly(std::vector<std::uint8_t>{13});
        ASSERT_TRUE(frame.Read(subOnly));
        EXPECT_EQ(frame.sub, 13);
        EXPECT_EQ(frame.payload.BitsWritten(), 0u);
    }

    // Every prefix of a payload that ends before its last field fails to
    // read, never reads past the prefix, and what it read is the start of the
    // payload.
    template <typename Packet>
    void ExpectEveryPrefixFails(const Packet& packet, const char* name)
    {
        // The loop stops one bit short of the whole payload, so every length it tries ends before
        // the last field.
        const BitStream whole = Written(packet);
        for (std::size_t bits = 0; bits < whole.BitsWritten(); ++bits)
        {
            BitStream prefix = Truncated(whole, bits);
            Packet read;
            EXPECT_FALSE(read.Read(prefix)) << name << ", " << bits << " bits";
            EXPECT_LE(prefix.ReadOffset(), bits) << name;
            // Fields read before the failure stay in the packet, so writing it again reproduces
            // the bits consumed so far.
            EXPECT_EQ(BitsAt(Written(read), 0, prefix.ReadOffset()), BitsAt(whole, 0, prefix.ReadOffset())) << name;
        }
    }

    TEST(CustomPackets, ShortPayloadsFailCleanly)
    {
        ExpectEveryPrefixFails(IgnoredPacket{513, true}, "0");
        ExpectEveryPrefixFails(VehicleStatePacket{3, false, 73}, "2, fuel");
        ExpectEveryPrefixFails(VehicleStatePacket{4, true, 0}, "2, limit");
        ExpectEveryPrefixFails(ConditionPacket{true, true}, "3");
        ExpectEveryPrefixFails(CoinsPacket{-7}, "4");
        ExpectEveryPrefixFails(SatietyPacket{300}, "5");
        ExpectEveryPrefixFails(RubcPacket{5}, "6");
        ExpectEveryPrefixFails(SampleNotification(), "9");
        ExpectEveryPrefixFails(VoiceStart(), "14, start");

        // The name of an interface message is needed; its parameters may be empty.
        ExpectEveryPrefixFails(InterfaceOpenPacket{{"inventory", BitStream()}}, "11");

        // Cut inside credential B: A is read, B and the endpoint keep their values.
        BitStream cut = Truncated(Written(VoiceStart()), 8 + 64 * 8 + 100);
        VoiceControlPacket voice;
        voice.address = "kept";
        EXPECT_FALSE(voice.Read(cut));
        EXPECT_EQ(voice.credentialA, VoiceStart().credentialA);
        EXPECT_EQ(voice.credentialB, (std::array<std::uint8_t, 32>{}));
        EXPECT_EQ(voice.address, "kept");
        EXPECT_EQ(voice.port, 0);
        // The failed read of B consumes nothing, so the offset stops right after A, at 520.
        EXPECT_EQ(cut.ReadOffset(), 8u + 64 * 8);
    }

    TEST(CustomPackets, UnknownKindsAreReadWithoutTheirFields)
    {
        // For a vehicle state these kinds have no known fields, so only the kind byte is read and
        // the trailing word stays unread.
        for (int kind : {2, 5, 99, 255})
        {
            BitStream payload;
            payload.Write(static_cast<std::uint8_t>(kind));
            payload.Write(std::uint32_t{0xFFFFFFFF});

            BitStream vehicleStream = payload;
            VehicleStatePacket vehicle;
            EXPECT_TRUE(vehicle.Read(vehicleStream)) << kind;
            EXPECT_TRUE(vehicle == (VehicleStatePacket{static_cast<std::uint8_t>(kind), false, 0})) << kind;
            EXPECT_EQ(vehicleStream.ReadOffset(), 8u) << kind;
        }
        // For voice control the kinds with fields are 0, 1 and 2, the ones the round-trip test
        // uses.
        for (int kind : {3, 4, 99, 255})
        {
            BitStream payload;
            payload.Write(static_cast<std::uint8_t>(kind));
            payload.Write(std::uint32_t{0xFFFFFFFF});

            VoiceControlPacket voice;
            VoiceControlPacket expected;
            expected.kind = static_cast<std::uint8_t>(kind);
            EXPECT_TRUE(voice.Read(payload)) << kind;
            EXPECT_TRUE(voice == expected) << kind;
            EXPECT_EQ(payload.ReadOffset(), 8u) << kind;
        }
    }

    TEST(CustomPackets, InterfaceParametersAreEveryBitAfterTheName)
    {
        BitStream payload;
        payload.Write(std::uint8_t{3});
        payload.WriteBytes("map", 3);
        payload.WriteStream(SomeParameters());
        payload.SetReadOffset(0);

        InterfaceOpenPacket open;
        open.parameters.Write(std::uint8_t{0xEE}); // replaced, not appended to
        ASSERT_TRUE(open.Read(payload));
        EXPECT_EQ(open.name, "map");
        EXPECT_TRUE(open.parameters == SomeParameters());
        // The parameters come back rewound, ready to be read from their first bit.
        EXPECT_EQ(open.parameters.ReadOffset(), 0u);
    }

    TEST(CustomPackets, AnOverlongTitleIsCutToWhatItsLengthCanSay)
    {
        NotificationPacket notification = SampleNotification();
        // 256 bytes are more than a one-byte length can hold.
        notification.title = std::string(256, 't');
        BitStream stream = Written(notification);
        NotificationPacket read;
        ASSERT_TRUE(read.Read(stream));
        // The title is cut to 255 bytes, and the body and duration after it still read correctly,
        // so the written length matched the bytes written.
        EXPECT_EQ(read.title, std::string(255, 't'));
        EXPECT_EQ(read.body, notification.body);
        EXPECT_EQ(read.durationMs, 3500);
    }
}
