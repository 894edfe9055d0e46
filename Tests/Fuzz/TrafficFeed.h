#pragma once

#include "Shared/Public/BitStream.h"

#include <cstdint>
#include <optional>
#include <span>

// What the traffic fuzzer does with one input. The input is a packet as the
// server sends it:
//
//   - first byte 223: a custom packet, taken apart into its frame and the
//     payload struct of its sub-identifier;
//   - any other first byte: an RPC packet (the identifier, the RPC identifier
//     48 bits in when the first byte is the timestamp marker 40 and 8 bits in
//     otherwise, the compressed parameter length in bits, the parameters),
//     whose parameters go to the struct of the RPC identifier; the join
//     request's also go through the client version rewrite.
//
// Then the same packet goes through the client's own paths (ClientFeed.h).
//
// Every message read is checked against its own writer (writing what was
// read gives back the bits it was read from), and the rewrites against the
// readers; a broken check aborts, which the fuzzer reports as a finding.
namespace traffic_fuzz
{
    inline constexpr std::uint8_t kRpcPacketId = 20;
    inline constexpr std::uint8_t kTimestampMarker = 40;

    void FeedReceivedPacket(std::span<const std::uint8_t> packet);

    // An RPC packet as the feed reads it, for seeds.
    BitStream BuildRpcPacket(std::uint8_t rpcId, const BitStream& parameters,
                             std::optional<std::uint32_t> timestamp = std::nullopt);
}
