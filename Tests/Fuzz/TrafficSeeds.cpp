// Writes the traffic fuzzer's seed corpus: one file per message the feed
// knows, built with the messages' own writers.
//
//     velmora_fuzz_seeds DIR
#include "TrafficFeed.h"

#include "Client/Private/Game/SAMP/Messages/CustomPackets.h"
#include "Client/Private/Game/SAMP/Messages/Rpcs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace samp::messages;

    using Seeds = std::vector<std::pair<std::string, BitStream>>;

    // Each call writes into a fresh stream, so the seed's bits are exactly what the message's
    // Write produces, starting at bit 0.
    template <typename Message>
    BitStream Written(const Message& message)
    {
        BitStream stream;
        message.Write(stream);
        return stream;
    }

    template <typename Rpc>
    void AddRpc(Seeds& seeds, const std::string& name, const Rpc& rpc)
    {
        // The identifier comes from the message type's kId, so each seed carries the RPC
        // identifier that FeedRpc dispatches back to that type.
        const auto id = static_cast<std::uint8_t>(Rpc::kId);
        seeds.emplace_back("rpc-" + name, traffic_fuzz::BuildRpcPacket(id, Written(rpc)));
        // Each RPC gets a plain and a timestamped seed, so both starting offsets in FeedRpcPacket
        // begin with a valid packet. The timestamp value is arbitrary.
        seeds.emplace_back("rpc-" + name + "-timestamped", traffic_fuzz::BuildRpcPacket(id, Written(rpc), 123456));
    }

    template <typename Packet>
    void AddCustom(Seeds& seeds, const std::string& name, const Packet& packet)
    {
        // This builder takes the message itself and frames its written payload under the message's
        // sub-identifier.
        seeds.emplace_back("custom-" + name, BuildCustomPacket(packet));
    }

    Seeds AllSeeds()
    {
        // Every name becomes a file name in the output folder, so names must differ: a repeated
        // one would overwrite the earlier seed. The list gives 33 files, two for each of the ten
        // RPCs and one for each of the thirteen custom packets.
        Seeds seeds;
        AddRpc(seeds, "give-money", GivePlayerMoney{500});
        AddRpc(seeds, "reset-money", ResetPlayerMoney{});
        AddRpc(seeds, "client-join", ClientJoin{4057, 1, "Ivan_Petrov", 0xDEADBEEF, "15121F6F18550C00", "0.3.7-R3", {1, 2, 3, 4}});
        WorldPlayerAdd player;
        player.playerId = 12;
        player.skin = 294;
        player.marker = 1;
        AddRpc(seeds, "player-add", player);
        AddRpc(seeds, "wanted-level", SetPlayerWantedLevel{4});
        ShowTextDraw draw;
        draw.x = 560.0f;
        draw.y = 16.5f;
        draw.text = "LD_SPAC:white";
        AddRpc(seeds, "text-draw", draw);
        AddRpc(seeds, "server-join", ServerJoin{7, 0xFFFFFFFF, 0, "Anna_Smirnova"});
        AddRpc(seeds, "server-quit", ServerQuit{7, 1});
        InitGame init;
        init.playerId = 42;
        init.chatRadius = 200.0f;
        AddRpc(seeds, "init-game", init);
        AddRpc(seeds, "vehicle-add", WorldVehicleAdd{3, 411});

        AddCustom(seeds, "ignored", IgnoredPacket{1, true});
        // VehicleStatePacket gets two seeds with different field values, named apart so neither
        // overwrites the other.
        AddCustom(seeds, "speedometer", VehicleStatePacket{0, true, 0});
        AddCustom(seeds, "fuel", VehicleStatePacket{3, false, 40});
        AddCustom(seeds, "condition", ConditionPacket{true, false});
        AddCustom(seeds, "coins", CoinsPacket{100});
        AddCustom(seeds, "satiety", SatietyPacket{80});
        AddCustom(seeds, "rubc", RubcPacket{5});
        AddCustom(seeds, "notification", NotificationPacket{0, "Title", "Body", 3500});
        // One hand-written parameter stream is shared by the interface open and event seeds.
        BitStream parameters;
        parameters.Write(std::uint8_t{0});
        parameters.Write(std::int32_t{7});
        parameters.Write(std::uint8_t{2});
        AddCustom(seeds, "interface-open", InterfaceOpenPacket{{"inventory", parameters}});
        AddCustom(seeds, "interface-event", InterfaceEventPacket{{"update", parameters}});
        AddCustom(seeds, "interface-close", InterfaceClosePacket{});
        VoiceControlPacket voice;
        voice.kind = 1;
        voice.address = "127.0.0.1";
        voice.port = 9000;
        AddCustom(seeds, "voice-start", voice);
        VoiceControlPacket allowed;
        allowed.kind = 2;
        allowed.allowed = 1;
        AddCustom(seeds, "voice-allowed", allowed);
        return seeds;
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // An existing folder is not an error here, so the corpus can be written again into the same
    // folder.
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "cannot create %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    for (const auto& [name, packet] : AllSeeds())
    {
        std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
        // Each seed is written as raw bytes with no header, the same form libFuzzer hands to
        // FeedReceivedPacket.
        file.write(reinterpret_cast<const char*>(packet.Data()), static_cast<std::streamsize>(packet.BytesUsed()));
        // The stream's state catches both a file that could not be opened and a failed write. The
        // first failure ends the run with exit code 1 and leaves the files already written.
        if (!file)
        {
            std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}
