// The way of the server's traffic through the client, against copying the
// same bytes: a received RPC (taken apart, judged by the network client, put
// together again) and a received custom packet (routed and handled).
#include "DiscardingBrowser.h"
#include "Ratios.h"

#include "Client/Private/Game/SAMP/IncomingPacket.h"
#include "Client/Private/Game/SAMP/IncomingRpc.h"
#include "Client/Private/Game/SAMP/Messages/CustomPackets.h"
#include "Client/Private/Game/SAMP/Messages/Rpcs.h"
#include "Client/Private/Game/SAMP/NetClient.h"
#include "Client/Private/UI/CEFUI.h"
#include "Host/Sim/World/SampMessages.h"
#include "Support/LogCapture.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    std::vector<std::uint8_t> RpcPacket(std::uint8_t id, const BitStream& parameters)
    {
        const BitStream packet = host::sim::samp_messages::WriteRpcPacket(id, parameters, std::nullopt);
        return {packet.Bytes().begin(), packet.Bytes().end()};
    }

    // A 16-byte RPC the client only looks at: a client message.
    std::vector<std::uint8_t> SmallRpc()
    {
        BitStream parameters;
        parameters.Write<std::uint32_t>(0xFFFFFFFF);
        parameters.Write<std::uint32_t>(5);
        parameters.WriteBytes("hello", 5);
        return RpcPacket(93, parameters);
    }

    // A 512-byte text draw in the logo corner that the filter judges and
    // leaves where it is.
    std::vector<std::uint8_t> LargeRpc()
    {
        samp::messages::ShowTextDraw draw;
        draw.x = 600.0f;
        draw.y = 30.0f;
        BitStream probe;
        draw.Write(probe);
        draw.text.assign(512 - 4 - probe.BytesUsed(), 'a');
        BitStream parameters;
        draw.Write(parameters);
        return RpcPacket(134, parameters);
    }

    struct NetClientInPlay
    {
        // The network client logs (the branding file it looks for is not
        // there); the lines go to a temporary file.
        LogCapture log;

        NetClientInPlay()
        {
            Singleton<CEFUI>::Initialize();
            Singleton<CEFUI>::Get().SetBrowser(std::make_shared<DiscardingBrowser>());
            Singleton<NetClient>::Initialize();
        }
        ~NetClientInPlay()
        {
            Singleton<NetClient>::Terminate();
            Singleton<CEFUI>::Terminate();
        }
    };

    void IncomingRpc(benchmark::State& state, const std::vector<std::uint8_t>& packet)
    {
        const NetClientInPlay client;
        NetClient& net = Singleton<NetClient>::Get();
        const samp::traffic::RpcHandler handler = [&net](std::uint8_t id, BitStream& parameters) {
            return net.OnIncomingRpc(id, parameters);
        };
        for (auto _ : state)
        {
            samp::traffic::RpcDecision decision = samp::traffic::DecideIncomingRpc(packet, handler);
            benchmark::DoNotOptimize(decision.packet.Data());
        }
        state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(packet.size()));
    }

    void CopyPacket(benchmark::State& state, const std::vector<std::uint8_t>& packet)
    {
        std::vector<std::uint8_t> copy(packet.size());
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(packet.data());
            std::memcpy(copy.data(), packet.data(), packet.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(packet.size()));
    }

    void BM_IncomingRpc16(benchmark::State& state)
    {
        IncomingRpc(state, SmallRpc());
    }
    void BM_MemcpyRpc16(benchmark::State& state)
    {
        CopyPacket(state, SmallRpc());
    }
    void BM_IncomingRpc512(benchmark::State& state)
    {
        IncomingRpc(state, LargeRpc());
    }
    void BM_MemcpyRpc512(benchmark::State& state)
    {
        CopyPacket(state, LargeRpc());
    }

    // The coins the server keeps sending: after the first one the page is
    // not called again.
    std::vector<std::uint8_t> CoinsPacket()
    {
        samp::messages::CoinsPacket coins;
        coins.coins = 1500;
        const BitStream packet = samp::messages::BuildCustomPacket(coins);
        return {packet.Bytes().begin(), packet.Bytes().end()};
    }

    void BM_CustomPacket(benchmark::State& state)
    {
        const NetClientInPlay client;
        NetClient& net = Singleton<NetClient>::Get();
        const std::vector<std::uint8_t> packet = CoinsPacket();
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(samp::traffic::RouteIncomingPacket(packet, net));
        }
    }

    void BM_MemcpyCustomPacket(benchmark::State& state)
    {
        CopyPacket(state, CoinsPacket());
    }
}

BENCHMARK(BM_IncomingRpc16);
BENCHMARK(BM_MemcpyRpc16);
BENCHMARK(BM_IncomingRpc512);
BENCHMARK(BM_MemcpyRpc512);
BENCHMARK(BM_CustomPacket);
BENCHMARK(BM_MemcpyCustomPacket);

static RegisterRatio rpc16{"Incoming 16-byte RPC (parse, handler, rebuild) vs memcpy of the packet", "BM_IncomingRpc16",
                           "BM_MemcpyRpc16"};
static RegisterRatio rpc512{"Incoming 512-byte RPC (parse, logo filter, rebuild) vs memcpy of the packet",
                            "BM_IncomingRpc512", "BM_MemcpyRpc512"};
static RegisterRatio custom{"Custom packet (route, read, unchanged HUD value) vs memcpy of the packet",
                            "BM_CustomPacket", "BM_MemcpyCustomPacket"};
