/*
 * Drives DecideIncomingRpc with packets built by the simulator's writer and checks its three
 * outcomes. The result is Rebuilt when the handler accepts, with the parameters and length field
 * as the handler left them. It is AsReceived when the header cannot be read or the handler emptied
 * non-empty parameters, and Consumed when the handler returns false. Parameters builds streams of
 * 32-bit words and Bytes flattens a stream for byte comparison.
 */
#include "Client/Private/Game/SAMP/IncomingRpc.h"

#include "Host/Sim/World/SampMessages.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
    using samp::traffic::DecideIncomingRpc;
    using Delivery = samp::traffic::RpcDecision::Delivery;

    // The identifier byte an RPC packet starts with, after any timestamp.
    constexpr std::uint8_t kRpcPacketId = 20;

    // A packet as RakNet builds it: [40, time,] 20, id, compressed length, parameters.
    std::vector<std::uint8_t> Packet(std::uint8_t id, const BitStream& parameters, bool timestamp = false)
    {
        const BitStream packet = host::sim::samp_messages::WriteRpcPacket(
            id, parameters, timestamp ? std::optional<std::uint32_t>(0xA1B2C3D4) : std::nullopt);
        return {packet.Bytes().begin(), packet.Bytes().end()};
    }

    std::vector<std::uint8_t> Bytes(const BitStream& stream)
    {
        return {stream.Bytes().begin(), stream.Bytes().end()};
    }

    BitStream Parameters(std::initializer_list<std::uint32_t> words)
    {
        BitStream parameters;
        for (const std::uint32_t word : words)
        {
            parameters.Write(word);
        }
        return parameters;
    }

    TEST(IncomingRpc, HandlerSeesIdAndParametersAndAnUntouchedRpcIsRebuiltByteForByte)
    {
        for (const bool timestamp : {false, true})
        {
            // 3 words plus 5 bits: the parameters end inside a byte.
            BitStream parameters = Parameters({0x11111111, 0x22222222, 0x33333333});
            // One bit plus 4 bits taken from 0xA0 makes 101 bits in all, so the rebuilt packet
            // must reproduce a partial last byte exactly.
            parameters.WriteBit(true);
            parameters.WriteBits(std::vector<std::uint8_t>{0xA0}.data(), 4);
            const std::vector<std::uint8_t> packet = Packet(93, parameters, timestamp);

            std::uint8_t seenId = 0;
            BitStream seen;
            const auto decision = DecideIncomingRpc(packet, [&](std::uint8_t id, BitStream& received) {
                seenId = id;
                seen = received;
                return true;
            });
            EXPECT_EQ(seenId, 93);
            EXPECT_EQ(seen, parameters);
            // Accepted, unchanged parameters must give back the original bytes, with and without
            // the timestamp prefix.
            ASSERT_EQ(decision.delivery, Delivery::Rebuilt);
            EXPECT_EQ(Bytes(decision.packet), packet) << "timestamp " << timestamp;
        }
    }

    TEST(IncomingRpc, SameLengthRewriteChangesOnlyThatField)
    {
        const std::vector<std::uint8_t> packet = Packet(134, Parameters({1, 2, 3, 4}), true);
        const auto decision = DecideIncomingRpc(packet, [](std::uint8_t, BitStream& parameters) {
            // Overwrites the second word, bits 32 to 63, and passes its success on as the accept
            // result.
            return parameters.Overwrite<std::uint32_t>(32, 0xFFFFFFFF);
        });
        ASSERT_EQ(decision.delivery, Delivery::Rebuilt);
        EXPECT_EQ(Bytes(decision.packet), Packet(134, Parameters({1, 0xFFFFFFFF, 3, 4}), true));
    }

    TEST(IncomingRpc, RewriteThatChangesTheLengthRewritesTheLengthField)
    {
        const std::vector<std::uint8_t> packet = Packet(25, Parameters({1}));
        const auto decision = DecideIncomingRpc(packet, [](std::uint8_t, BitStream& parameters) {
            // Appends a word after the existing one, so the length field must grow from one word
            // to two.
            parameters.Write<std::uint32_t>(2);
            return true;
        });
        ASSERT_EQ(decision.delivery, Delivery::Rebuilt);
        EXPECT_EQ(Bytes(decision.packet), Packet(25, Parameters({1, 2})));
    }

    TEST(IncomingRpc, ZeroLengthParametersLeftEmptyAreRebuiltWithoutWarning)
    {
        const LogCapture log;
        const std::vector<std::uint8_t> packet = Packet(20, BitStream());
        // The packet arrived with empty parameters, so an empty stream after the handler calls for
        // no warning and is rebuilt as usual.
        const auto decision = DecideIncomingRpc(packet, [](std::uint8_t, BitStream&) { return true; });
        ASSERT_EQ(decision.delivery, Delivery::Rebuilt);
        EXPECT_EQ(Bytes(decision.packet), packet);
        EXPECT_TRUE(log.Messages().empty());
    }

    TEST(IncomingRpc, EmptiedParametersAreWarnedAboutAndSampGetsThePacketAsItCame)
    {
        struct Case
        {
            std::uint8_t id;
            std::string warning;
        };
        const Case cases[] = {
            {134, "BitStream is empty after emitting samp RPC RPC_ScrShowTextDraw"},
            {200, "BitStream is empty after emitting samp RPC (SampRPC)200"},
        };
        for (const Case& c : cases)
        {
            const LogCapture log;
            const auto decision =
                DecideIncomingRpc(Packet(c.id, Parameters({7})), [](std::uint8_t, BitStream& parameters) {
                    // Emptying a non-empty stream makes the decision fall back to the packet as it
                    // arrived and log one warning; the warning names the RPC, or shows (SampRPC)
                    // and the number when the id has no name.
                    parameters.Reset();
                    return true;
                });
            EXPECT_EQ(decision.delivery, Delivery::AsReceived);
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
            EXPECT_EQ(log.Lines()[0].message, c.warning);
        }
    }

    TEST(IncomingRpc, RefusedRpcIsConsumed)
    {
        const auto decision =
            DecideIncomingRpc(Packet(18, Parameters({5})), [](std::uint8_t, BitStream&) { return false; });
        EXPECT_EQ(decision.delivery, Delivery::Consumed);
    }

    TEST(IncomingRpc, DamagedPacketsNeverReadPastTheirBytes)
    {
        int asked = 0;
        const auto handler = [&](std::uint8_t, BitStream&) {
            ++asked;
            return true;
        };
        // Too short for the header: passed on as they came, nobody asked.
        const std::vector<std::vector<std::uint8_t>> headerless = {
            {}, {20}, {40, 1, 2, 3, 4, 20}, {20, 93}, {20, 93, 0x00}};
        for (const auto& packet : headerless)
        {
            EXPECT_EQ(DecideIncomingRpc(packet, handler).delivery, Delivery::AsReceived);
        }
        EXPECT_EQ(asked, 0);

        // A length larger than the data: the handler gets the bits there are.
        BitStream packet;
        packet.Write<std::uint8_t>(kRpcPacketId);
        packet.Write<std::uint8_t>(93);
        // Claims 1 << 24 bits of parameters while only 16 follow.
        packet.WriteCompressed(1u << 24);
        packet.Write<std::uint16_t>(0xBEEF);
        std::size_t bits = 0;
        const auto decision = DecideIncomingRpc(Bytes(packet), [&](std::uint8_t, BitStream& parameters) {
            bits = parameters.BitsWritten();
            return true;
        });
        // The header takes 8 + 8 bits plus the 33 this compressed length takes, 49 in all; 8 + 8 +
        // 33 + 16 = 65 bits fill 9 bytes, so the handler gets 72 - 49 = 23 bits, including the
        // padding of the last byte.
        EXPECT_EQ(bits, Bytes(packet).size() * 8 - (8 + 8 + 33));
        EXPECT_EQ(decision.delivery, Delivery::Rebuilt);
    }
}
