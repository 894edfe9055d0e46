// Steps of the game server and of SA:MP's connection to it: what the server
// sends, and what SA:MP sends on its own.
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/World/FakeRakClient.h"
#include "Host/Sim/World/SampMessages.h"

#include <fmt/format.h>

#include <optional>
#include <vector>

namespace host::sim
{
    namespace
    {
        using Bytes = std::vector<std::uint8_t>;

        // The text completes the message Whole throws, so a bad id reads "server_rpc" takes an
        // "id" from 0 to 255.
        constexpr std::string_view kIdRange = R"(an "id" from 0 to 255)";

        // Reads a field the caller has already required through Fields. Whole throws
        // StepValueError for a non-integer or any value outside 0 to 255, so the cast to a byte
        // never cuts bits off.
        std::uint8_t ByteField(const nlohmann::json& object, const char* field, std::string_view step,
                               std::string_view takes)
        {
            return static_cast<std::uint8_t>(step_values::Whole(object.at(field), 0, 0xFF, step, takes));
        }

        // The checked value of a server_rpc step. paramBits is never more than params.size() * 8.
        // An empty timestamp means the packet is written without one.
        struct ServerRpc
        {
            std::uint8_t id = 0;
            Bytes params;
            std::size_t paramBits = 0;
            std::optional<std::uint32_t> timestamp;
        };

        // The steps run in order: Fields demands an object with "id", OnlyFields rejects unknown
        // keys, and then each field is read. For example, "params": "0a0b" holds 16 bits, so
        // "param_bits" may be 0 to 16: 12 sends the first 12 bits, 17 throws, and leaving it out
        // sends all 16.
        ServerRpc CheckServerRpc(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& rpc = step_values::Fields(value, {"id"}, step);
            step_values::OnlyFields(rpc, {"id", "params", "param_bits", "timestamp"}, step);
            ServerRpc checked;
            checked.id = ByteField(rpc, "id", step, kIdRange);
            checked.params = step_values::OptionalHexField(rpc, "params", step);
            // Without "params" the bytes are empty and held is 0, so the only "param_bits" that
            // passes is 0.
            const std::int64_t held = static_cast<std::int64_t>(checked.params.size() * 8);
            checked.paramBits = rpc.contains("param_bits")
                                    ? static_cast<std::size_t>(step_values::Whole(
                                          rpc["param_bits"], 0, held, step,
                                          fmt::format(R"("param_bits" from 0 to the {} bits "params" holds)", held)))
                                    : static_cast<std::size_t>(held);
            checked.timestamp = step_values::OptionalNumber32(rpc, "timestamp", step);
            return checked;
        }

        // The params stream gets exactly paramBits bits. WriteRpcPacket wraps that stream with the
        // id and the optional timestamp, and the finished bytes go to the fake client's RPC-packet
        // handler.
        void RunServerRpc(const ServerRpc& rpc, const StepContext&)
        {
            BitStream params;
            params.WriteBits(rpc.params.data(), rpc.paramBits);
            const BitStream packet = samp_messages::WriteRpcPacket(rpc.id, params, rpc.timestamp);
            FakeRakClient::Instance().HandRpcPacket(packet.Bytes());
        }

        // The bytes are handed over as they are. HexBytes has already made sure there is at least
        // one.
        void RunServerRpcPacket(const Bytes& packet, const StepContext&)
        {
            FakeRakClient::Instance().HandRpcPacket(packet);
        }

        // Used both for server_packet and for custom_packet, whose check has already built the
        // whole packet, with the identifier in the first byte.
        void RunServerPacket(const Bytes& packet, const StepContext&)
        {
            FakeRakClient::Instance().DeliverPacket(packet);
        }

        // The packet is the custom-packet identifier, then the sub byte, then the payload.
        // Example: sub 5 with payload "0102" gives {kIdCustomPacket, 0x05, 0x01, 0x02}; with no
        // payload the packet is just the first two bytes.
        Bytes CheckCustomPacket(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& custom = step_values::Fields(value, {"sub"}, step);
            step_values::OnlyFields(custom, {"sub", "payload"}, step);
            Bytes packet{samp_messages::kIdCustomPacket, ByteField(custom, "sub", step, R"(a "sub" from 0 to 255)")};
            const Bytes payload = step_values::OptionalHexField(custom, "payload", step);
            packet.insert(packet.end(), payload.begin(), payload.end());
            return packet;
        }

        // Unlike ServerRpc, this has no bit count: params are sent as whole bytes.
        struct SampRpc
        {
            std::uint8_t id = 0;
            Bytes params;
        };

        SampRpc CheckSampRpc(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json& rpc = step_values::Fields(value, {"id"}, step);
            step_values::OnlyFields(rpc, {"id", "params"}, step);
            return {ByteField(rpc, "id", step, kIdRange), step_values::OptionalHexField(rpc, "params", step)};
        }

        // SendRpc gets a stream built from all of params; an empty params gives an empty stream.
        void RunSampRpc(const SampRpc& rpc, const StepContext&)
        {
            FakeRakClient::Instance().SendRpc(rpc.id, BitStream(rpc.params));
        }

        void RunSampPacket(const Bytes& packet, const StepContext&)
        {
            FakeRakClient::Instance().Send(BitStream(packet));
        }
    }

    // Each row pairs a check with a run. custom_packet reuses RunServerPacket, so it behaves
    // exactly like a server_packet of the bytes its check builds.
    std::vector<StepRow> ServerStepRows()
    {
        return {
            MakeStepRow("server_rpc", &CheckServerRpc, &RunServerRpc,
                        {{R"({"id": N, "params": "HEX", "param_bits": B, "timestamp": T})"},
                         "the server sends RPC N (0 to 255): RakNet's RPC packet (identifier 20; with `timestamp`, "
                         "first 40 and the 32-bit T), the id, the bit count compressed and the first B bits of "
                         "`params` (default: all of them) reach `RakPeer`'s RPC-packet handler; needs the net game",
                         {"samp_rpc"}}),
            MakeStepRow("server_rpc_packet", &step_values::HexBytes, &RunServerRpcPacket,
                        {{R"("HEX")"},
                         "these bytes reach `RakPeer`'s RPC-packet handler as they are; needs the net game",
                         {"samp_rpc"}}),
            MakeStepRow("server_packet", &step_values::HexBytes, &RunServerPacket,
                        {{R"("HEX")"},
                         "the server sends a packet (its first byte the identifier); SA:MP's receive loop takes it "
                         "through slot 8 of its `RakClientInterface` and frees it through slot 9; needs the net game",
                         {"samp_packet", "packet_freed"}}),
            MakeStepRow("custom_packet", &CheckCustomPacket, &RunServerPacket,
                        {{R"({"sub": N, "payload": "HEX"})"},
                         "`server_packet` with the packet 223, the sub-identifier N and the payload (default none)",
                         {"samp_packet", "packet_freed"}}),
            MakeStepRow("samp_send_rpc", &CheckSampRpc, &RunSampRpc,
                        {{R"({"id": N, "params": "HEX"})"},
                         "SA:MP sends RPC N through slot 25 of its `RakClientInterface` (priority 1, reliability 9, "
                         "channel 0, no time stamp shift); needs the net game",
                         {"sent_rpc"}}),
            MakeStepRow("samp_send_packet", &step_values::HexBytes, &RunSampPacket,
                        {{R"("HEX")"},
                         "SA:MP sends these bytes through slot 6 of its `RakClientInterface` (priority 1, "
                         "reliability 9, channel 0); needs the net game",
                         {"sent_packet"}}),
        };
    }
}
