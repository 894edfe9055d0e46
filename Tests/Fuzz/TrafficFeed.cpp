/*
 * Takes one packet as the server sends it apart and checks every message reader against its
 * writer, aborting on the first broken check so the fuzzer reports it. FeedReceivedPacket hands a
 * packet whose first byte is the custom-packet identifier to FeedCustomPacket, which reads the
 * frame, rebuilds it and passes the payload to the struct of its sub-identifier. Any other first
 * byte goes to FeedRpcPacket, which finds the RPC identifier and parameters for FeedRpc. Both
 * dispatchers end in ReadMirrored, and the join request and the text draw also go through their
 * in-place rewrites. Whatever the parse gave, the raw bytes then go through FeedThroughClient.
 */
#include "TrafficFeed.h"

#include "ClientFeed.h"

#include "Host/Sim/World/SampMessages.h"

#include "Client/Private/Game/SAMP/Messages/CustomPackets.h"
#include "Client/Private/Game/SAMP/Messages/Rpcs.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace traffic_fuzz
{
    namespace
    {
        using namespace samp::messages;

        // A failed check prints its text and aborts instead of throwing, so nothing upstream can
        // catch it and the crash itself is the finding.
        void Check(bool holds, const char* what)
        {
            if (!holds)
            {
                std::fprintf(stderr, "traffic check failed: %s\n", what);
                std::abort();
            }
        }

        // The bits of `stream` from `from` up to its read offset.
        BitStream BitsReadSince(BitStream stream, std::size_t from)
        {
            // `stream` is a copy, so rewinding it leaves the caller's offset where the read
            // stopped. `from` must not be past the read offset, or `end - from` wraps around;
            // ReadMirrored checks this before calling.
            const std::size_t end = stream.ReadOffset();
            BitStream bits;
            stream.SetReadOffset(from);
            stream.ReadBitsInto(bits, end - from);
            return bits;
        }

        // Reads a `Message` from a copy of `stream` and checks that writing
        // it gives back the bits it was read from. Answers the message when
        // it was read.
        template <typename Message>
        std::optional<Message> ReadMirrored(const BitStream& stream)
        {
            // Reading from a copy leaves the caller's stream untouched, so the rewrites can use
            // the same parameters afterwards.
            BitStream input = stream;
            const std::size_t start = input.ReadOffset();
            Message message;
            const bool read = message.Read(input);
            // Holds even when the read fails: a refused message may stop anywhere from its start
            // to the end of the written bits, but never before the start or past the end.
            Check(input.ReadOffset() >= start && input.ReadOffset() <= input.BitsWritten(), "read offset in bounds");
            if (!read)
            {
                return std::nullopt;
            }
            BitStream written;
            message.Write(written);
            // Only the bits the reader consumed are compared, so trailing bits after a message do
            // not fail this check. For example, a message read from bits 0 to 40 of a 56-bit
            // stream must write exactly those 40 bits.
            Check(written == BitsReadSince(input, start), "a message writes the bits it was read from");
            return message;
        }

        // The rewrite succeeds exactly for requests the reader takes, and
        // changes nothing but the client version.
        void RewriteJoin(const BitStream& parameters)
        {
            // The reader's result decides whether the rewrite should succeed and, when it does,
            // what the rewritten request must be.
            const std::optional<ClientJoin> join = ReadMirrored<ClientJoin>(parameters);
            BitStream rewritten = parameters;
            constexpr std::string_view kVersion = "VLM-1.0.0";
            const bool replaced = ReplaceClientVersion(rewritten, kVersion);
            // A rewrite that takes a request the reader refuses, or refuses one the reader takes,
            // aborts.
            Check(replaced == join.has_value(), "the rewrite takes the requests the reader takes");
            if (!replaced)
            {
                Check(rewritten == parameters, "a refused rewrite leaves the request alone");
                return;
            }
            // The expected bits are the read request written again with only its version swapped.
            // The comparison covers the whole rewritten stream, not just the bits the reader
            // consumed, so the rewrite must leave nothing beyond the request's own bits.
            ClientJoin expected = *join;
            expected.clientVersion = kVersion;
            BitStream expectedBits;
            expected.Write(expectedBits);
            Check(rewritten == expectedBits, "the rewrite changes the client version only");
        }

        void MoveTextDraw(const BitStream& parameters)
        {
            std::optional<ShowTextDraw> draw = ReadMirrored<ShowTextDraw>(parameters);
            BitStream moved = parameters;
            // When the parameters do not read as a text draw, a default one still gives
            // OverwritePosition a value, so the overwrite is tried on every input.
            ShowTextDraw position = draw.value_or(ShowTextDraw{});
            position.x = 999.0f;
            const bool written = position.OverwritePosition(moved);
            // The overwrite must succeed exactly when the 64 position bits starting at
            // kPositionBit fit in the stream. If kPositionBit were 100, a 163-bit stream would be
            // refused and a 164-bit one overwritten.
            Check(written == (parameters.BitsWritten() >= ShowTextDraw::kPositionBit + 64), "position fits");
            // Whether it is refused or not, the overwrite works in place and never grows or
            // shrinks the stream.
            Check(moved.BitsWritten() == parameters.BitsWritten(), "the position keeps the length");
        }

        void FeedRpc(std::uint8_t rpcId, const BitStream& parameters)
        {
            // The byte is cast unchecked. An identifier with no case below falls out of the switch
            // with no message read, and only the name check applies to it.
            switch (static_cast<RpcId>(rpcId))
            {
            case RpcId::ScrGivePlayerMoney:
                ReadMirrored<GivePlayerMoney>(parameters);
                break;
            case RpcId::ScrResetPlayerMoney:
                ReadMirrored<ResetPlayerMoney>(parameters);
                break;
            case RpcId::ClientJoin:
                RewriteJoin(parameters);
                break;
            case RpcId::ScrWorldPlayerAdd:
                ReadMirrored<WorldPlayerAdd>(parameters);
                break;
            case RpcId::ScrSetPlayerWantedLevel:
                ReadMirrored<SetPlayerWantedLevel>(parameters);
                break;
            case RpcId::ScrShowTextDraw:
                MoveTextDraw(parameters);
                break;
            case RpcId::ScrServerJoin:
                ReadMirrored<ServerJoin>(parameters);
                break;
            case RpcId::ScrServerQuit:
                ReadMirrored<ServerQuit>(parameters);
                break;
            case RpcId::ScrInitGame:
                ReadMirrored<InitGame>(parameters);
                break;
            case RpcId::ScrWorldVehicleAdd:
                ReadMirrored<WorldVehicleAdd>(parameters);
                break;
            }
            // Whatever the identifier, its name is there to log.
            Check(!RpcName(rpcId).empty(), "every identifier has a name");
        }

        void FeedCustomPayload(std::uint8_t sub, const BitStream& payload)
        {
            switch (static_cast<CustomPacketSub>(sub))
            {
            case CustomPacketSub::Ignored:
                ReadMirrored<IgnoredPacket>(payload);
                break;
            case CustomPacketSub::VehicleState:
                ReadMirrored<VehicleStatePacket>(payload);
                break;
            case CustomPacketSub::Condition:
                ReadMirrored<ConditionPacket>(payload);
                break;
            case CustomPacketSub::Coins:
                ReadMirrored<CoinsPacket>(payload);
                break;
            case CustomPacketSub::Satiety:
                ReadMirrored<SatietyPacket>(payload);
                break;
            case CustomPacketSub::Rubc:
                ReadMirrored<RubcPacket>(payload);
                break;
            case CustomPacketSub::Notification:
                ReadMirrored<NotificationPacket>(payload);
                break;
            case CustomPacketSub::InterfaceOpen:
                ReadMirrored<InterfaceOpenPacket>(payload);
                break;
            case CustomPacketSub::InterfaceEvent:
                ReadMirrored<InterfaceEventPacket>(payload);
                break;
            case CustomPacketSub::InterfaceClose:
                ReadMirrored<InterfaceClosePacket>(payload);
                break;
            case CustomPacketSub::Voice:
                ReadMirrored<VoiceControlPacket>(payload);
                break;
            }
        }

        void FeedCustomPacket(const BitStream& packet)
        {
            BitStream rest = packet;
            // The first 8 bits are the custom-packet identifier that FeedReceivedPacket already
            // matched, and the frame starts right after them.
            rest.SetReadOffset(8);
            CustomPacketFrame frame;
            if (!frame.Read(rest))
            {
                return;
            }
            BitStream rebuilt = BuildCustomPacket(frame.sub, frame.payload);
            // The builder must give back the whole packet, identifier byte included. So the frame
            // reader must not accept trailing bits or anything else the builder would not write.
            Check(rebuilt == packet, "a custom packet is its frame");
            FeedCustomPayload(frame.sub, frame.payload);
        }

        void FeedRpcPacket(BitStream packet, std::uint8_t first)
        {
            // A timestamped packet carries 40 more bits before the RPC identifier than a plain
            // one. Every first byte except the marker is read with the plain layout, bytes other
            // than kRpcPacketId included.
            packet.SetReadOffset(first == kTimestampMarker ? 48 : 8);
            std::uint8_t rpcId = 0;
            std::uint32_t parameterBits = 0;
            // A packet too short for the identifier or the compressed length is dropped here, but
            // FeedReceivedPacket still sends it through the client.
            if (!packet.Read(rpcId) || !packet.ReadCompressed(parameterBits))
            {
                return;
            }
            // Tests the compressed integer encoding on its own: the read length, written into a
            // fresh stream, must read back as the same value and use every bit written.
            BitStream length;
            length.WriteCompressed(parameterBits);
            std::uint32_t again = 0;
            Check(length.ReadCompressed(again) && again == parameterBits && length.BitsUnread() == 0,
                  "a compressed length reads back");

            BitStream parameters;
            // The parameters are every bit left in the packet, not the parameterBits the header
            // declares, so the readers also see packets whose length field disagrees with their
            // contents.
            packet.ReadBitsInto(parameters, packet.BitsUnread());
            FeedRpc(rpcId, parameters);
        }
    }

    void FeedReceivedPacket(std::span<const std::uint8_t> bytes)
    {
        if (bytes.empty())
        {
            return;
        }
        const BitStream packet(bytes);
        // The empty input has already returned, so bytes[0] exists here.
        if (bytes[0] == kCustomPacketId)
        {
            FeedCustomPacket(packet);
        }
        else
        {
            FeedRpcPacket(packet, bytes[0]);
        }
        // Runs on every non-empty input, including ones the parse above dropped.
        FeedThroughClient(bytes);
    }

    BitStream BuildRpcPacket(std::uint8_t rpcId, const BitStream& parameters, std::optional<std::uint32_t> timestamp)
    {
        // The seeds come from the simulated host's own RPC packet writer, so they have the layout
        // FeedRpcPacket reads.
        return host::sim::samp_messages::WriteRpcPacket(rpcId, parameters, timestamp);
    }
}
