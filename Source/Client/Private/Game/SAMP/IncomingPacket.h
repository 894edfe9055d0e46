#pragma once

#include <cstdint>
#include <span>

class NetClient;

namespace samp::traffic
{
    // A packet SA:MP's RakClientInterface received, its first byte the packet
    // identifier. Packet 223 is the community's own: its sub-identifier and
    // payload go to the network client and SA:MP never sees it. Any other
    // packet is offered to the network client. Answers whether SA:MP gets the
    // packet.
    bool RouteIncomingPacket(std::span<const std::uint8_t> packet, NetClient& net);
}
