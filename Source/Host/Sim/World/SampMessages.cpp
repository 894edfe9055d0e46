/*
 * Builds and parses RakNet bit streams for RPC packets and for the client's join request.
 * WriteRpcPacket and ReadRpcPacket mirror each other, and the reader skips the optional time stamp
 * that the writer may put first.
 */
#include "Host/Sim/World/SampMessages.h"

#include <algorithm>

namespace host::sim::samp_messages
{
    namespace
    {
        constexpr std::uint8_t kJoinMod = 1;
        constexpr std::size_t kTimestampBits = 32;

        void WriteShortText(BitStream& stream, const std::string& text)
        {
            // Each length goes out as one byte, so a 300-byte text sends 255 as its length and
            // only its first 255 bytes.
            const auto length = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 0xFF));
            stream.Write(length);
            stream.WriteBytes(text.data(), length);
        }
    }

    BitStream WriteRpcPacket(std::uint8_t rpcId, const BitStream& params, std::optional<std::uint32_t> timestamp)
    {
        BitStream packet;
        if (timestamp)
        {
            packet.Write(kIdTimestamp);
            packet.Write(*timestamp);
        }
        packet.Write(kIdRpc);
        packet.Write(rpcId);
        // The count is in bits, not bytes: 3 bytes of parameters are sent as 24.
        packet.WriteCompressed(static_cast<std::uint32_t>(params.BitsWritten()));
        packet.WriteStream(params);
        return packet;
    }

    std::optional<ReceivedRpc> ReadRpcPacket(std::span<const std::uint8_t> packet)
    {
        BitStream stream(packet);
        std::uint8_t first = 0;
        // After a leading 40 it skips the 32-bit time and the identifier byte that follows;
        // otherwise `first` was that identifier. Neither byte is checked to be 20.
        if (!stream.Read(first) || (first == kIdTimestamp && !stream.IgnoreBits(kTimestampBits + 8)))
        {
            return std::nullopt;
        }
        ReceivedRpc rpc;
        std::uint32_t bits = 0;
        if (!stream.Read(rpc.id) || !stream.ReadCompressed(bits))
        {
            return std::nullopt;
        }
        // A bit count larger than what remains is clipped: 100 bits claimed with 60 left reads 60,
        // so a short packet still yields an RPC.
        stream.ReadBitsInto(rpc.params, std::min<std::size_t>(bits, stream.BitsUnread()));
        return rpc;
    }

    BitStream WriteJoinRequest(const JoinRequest& request)
    {
        BitStream stream;
        stream.Write(kJoinProtocolVersion);
        stream.Write(kJoinMod);
        WriteShortText(stream, request.name);
        stream.Write(request.challengeResponse);
        WriteShortText(stream, request.key);
        WriteShortText(stream, request.clientVersion);
        stream.Write(request.tail);
        return stream;
    }
}
