#pragma once

#include <cstdint>
#include <span>

// The received packet through the client's own paths, as SA:MP's connection
// hands them over: a packet 223 through the receive path (routed, never given
// to SA:MP), any other packet through the RPC-packet detour's decision (taken
// apart, judged by the network client, rebuilt). The network client runs
// with its page, a branding, and server-interface and voice sinks, so that
// every handler is reached. A rebuilt RPC must take apart again into the
// parameters the handler left; a broken check aborts.
namespace traffic_fuzz
{
    void FeedThroughClient(std::span<const std::uint8_t> packet);
}
