/*
 * Routes received packets by their first byte. Custom-packet frames go to
 * NetClient::OnCustomPacket and are kept from SA:MP; other packets go to
 * NetClient::OnIncomingPacket, and its answer is returned.
 */
#include "Client/Private/Game/SAMP/IncomingPacket.h"

#include "Client/Private/Game/SAMP/Messages/CustomPackets.h"
#include "Client/Private/Game/SAMP/NetClient.h"

namespace samp::traffic
{
    bool RouteIncomingPacket(std::span<const std::uint8_t> packet, NetClient& net)
    {
        if (packet.empty())
        {
            // An empty packet has no identifier and goes on to SA:MP unchanged.
            return true;
        }
        const std::uint8_t id = packet[0];
        BitStream rest(packet.subspan(1));
        if (id == messages::kCustomPacketId)
        {
            messages::CustomPacketFrame frame;
            if (frame.Read(rest))
            {
                net.OnCustomPacket(frame.sub, frame.payload);
            }
            // A custom packet whose frame fails to read is dropped as well, without reaching the
            // network client.
            return false;
        }
        return net.OnIncomingPacket(id, rest);
    }
}
