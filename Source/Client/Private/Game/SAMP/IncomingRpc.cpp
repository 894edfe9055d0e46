/*
 * Unpacks a received RPC packet, lets the handler inspect or rewrite the RPC's parameters, and
 * builds the packet again for SA:MP. It skips an optional timestamp and reads the RPC id and the
 * declared bit length. It then copies the parameter bits into their own stream. After the handler
 * runs, the new length and parameters are written back over the old ones, starting just after the
 * id.
 */
#include "Client/Private/Game/SAMP/IncomingRpc.h"

#include "Client/Private/Game/SAMP/Messages/RpcNames.h"
#include "Shared/Public/Logger.h"

#include <algorithm>

namespace samp::traffic
{
    namespace
    {
        constexpr std::size_t kPacketIdBits = 8;
        constexpr std::size_t kTimestampBits = 40;
    }

    RpcDecision DecideIncomingRpc(std::span<const std::uint8_t> bytes, const RpcHandler& handler)
    {
        RpcDecision decision;
        if (bytes.empty())
        {
            return decision;
        }
        // The marker byte and the u32 time take 40 bits, so with byte 0 equal to 40 the RPC id
        // starts at bit 48 (marker, time, packet id); otherwise it starts at bit 8.
        const std::size_t idAt = kPacketIdBits + (bytes[0] == kTimestampMarker ? kTimestampBits : 0);
        BitStream packet(bytes);
        std::uint8_t id = 0;
        std::uint32_t declaredBits = 0;
        if (idAt > packet.BitsWritten())
        {
            return decision;
        }
        packet.SetReadOffset(idAt);
        if (!packet.Read(id))
        {
            return decision;
        }
        const std::size_t afterId = packet.ReadOffset();
        if (!packet.ReadCompressed(declaredBits))
        {
            return decision;
        }

        BitStream parameters;
        // A length field claiming more than remains is clamped; e.g. 100 declared with 60 bits
        // unread copies 60.
        packet.ReadBitsInto(parameters, std::min<std::size_t>(declaredBits, packet.BitsUnread()));

        if (!handler(id, parameters))
        {
            decision.delivery = RpcDecision::Delivery::Consumed;
            return decision;
        }
        // The handler emptied parameters that existed, so nothing is rebuilt and the default
        // AsReceived delivery stands.
        if (parameters.BitsWritten() == 0 && declaredBits != 0)
        {
            LOG_WARNING("BitStream is empty after emitting samp RPC {}", messages::RpcName(id));
            return decision;
        }
        // Rewinding the write position to just after the id makes the new length and parameters
        // replace the old ones while the header before them stays.
        packet.SetWriteOffset(afterId);
        packet.WriteCompressed(static_cast<std::uint32_t>(parameters.BitsWritten()));
        packet.WriteStream(parameters);
        decision.delivery = RpcDecision::Delivery::Rebuilt;
        decision.packet = std::move(packet);
        return decision;
    }
}
