#pragma once

#include "Shared/Public/BitStream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The messages the simulated SA:MP and its server exchange, framed the way
// SA:MP's RakNet frames them. Bits in, bits out: the fakes move them through
// game memory.
namespace host::sim::samp_messages
{
    // Packet identifiers of SA:MP's RakNet.
    constexpr std::uint8_t kIdRpc = 20;
    constexpr std::uint8_t kIdTimestamp = 40;
    // The community server's own packets: a sub-identifier, then its payload.
    constexpr std::uint8_t kIdCustomPacket = 223;

    // RPC_ClientJoin, what SA:MP sends first on a new connection.
    constexpr std::uint8_t kRpcClientJoin = 25;
    constexpr std::int32_t kJoinProtocolVersion = 4057;

    // A server's RPC as RakNet puts it on the wire: with a time stamp, the
    // marker 40 and the 32-bit time first; then the identifier 20, the RPC's
    // 8-bit id, the parameters' bit count (compressed) and the parameter bits.
    BitStream WriteRpcPacket(std::uint8_t rpcId, const BitStream& params, std::optional<std::uint32_t> timestamp);

    struct ReceivedRpc
    {
        std::uint8_t id = 0;
        BitStream params;
    };

    // How RakPeer reads an RPC packet: the identifier byte (and the time
    // stamp after a leading 40) skipped, the RPC id, the bit count, then that
    // many parameter bits or as many as are left. Nothing when the id or the
    // bit count cannot be read.
    std::optional<ReceivedRpc> ReadRpcPacket(std::span<const std::uint8_t> packet);

    // The parameters of RPC_ClientJoin in SA:MP 0.3.7. Texts are ANSI.
    struct JoinRequest
    {
        std::string name;
        std::uint32_t challengeResponse = 0;
        std::string key;
        std::string clientVersion;
        // The 32 bits SA:MP sends after the client version.
        std::uint32_t tail = 0;
    };

    // i32 version 4057, u8 mod 1, then each text as a u8 length and its
    // bytes, with the u32 challenge response after the name and `tail` last.
    // Texts longer than 255 bytes are cut there.
    BitStream WriteJoinRequest(const JoinRequest& request);
}
