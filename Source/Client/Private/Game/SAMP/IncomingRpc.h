#pragma once

#include "Shared/Public/BitStream.h"

#include <cstdint>
#include <functional>
#include <span>

// The way of one RPC from the server to SA:MP. RakNet hands SA:MP's RakPeer
// the packet
//
//     [40, u32 time]  packet id  u8 RPC id  compressed bit length  parameters
//
// and the system asks its handler about the RPC before SA:MP sees it. The
// handler gets the parameters as a stream of their own and may rewrite them,
// or refuse the RPC; SA:MP then gets the packet rebuilt around what the
// handler left, or, when the handler emptied parameters that were there, the
// packet as it came (with a warning).
namespace samp::traffic
{
    inline constexpr std::uint8_t kTimestampMarker = 40;

    // The handler: RPC id and parameters in; false refuses the RPC.
    using RpcHandler = std::function<bool(std::uint8_t id, BitStream& parameters)>;

    struct RpcDecision
    {
        enum class Delivery
        {
            // Refused: SA:MP never sees it.
            Consumed,
            // SA:MP gets `packet`.
            Rebuilt,
            // SA:MP gets the bytes as they came.
            AsReceived,
        };

        Delivery delivery = Delivery::AsReceived;
        BitStream packet;
    };

    // Takes a received RPC packet apart, asks the handler and says what SA:MP
    // gets. A packet too short for its header is passed on as it came without
    // asking; the parameters are the bits the length field declares, or the
    // bits there are when it declares more.
    RpcDecision DecideIncomingRpc(std::span<const std::uint8_t> packet, const RpcHandler& handler);
}
