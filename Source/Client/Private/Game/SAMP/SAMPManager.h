#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/SampDescriptors.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/Singleton.h"

#include <atomic>

// Binds the system to the samp.dll in the process: finds the module,
// recognises its build, and puts the system on the way of every RPC and packet
// of SA:MP's connection. Received RPCs pass a detour on RakPeer's RPC-packet
// handler; SA:MP's RakClientInterface gets three methods of ours (send,
// receive, RPC) when SA:MP's factory creates it. Each message is handed to
// NetClient, whose answer lets it through, rewritten or not, or drops it.
class SAMPManager
{
    friend class Singleton<SAMPManager>;

public:
    // SA:MP's RakClientInterface and the RakPeer before it; 0 until SA:MP has
    // created them.
    GameAddress RakClient() const noexcept
    {
        return rakClient_;
    }
    GameAddress RakPeer() const noexcept
    {
        return rakPeer_;
    }

private:
    using RpcPacketHook = FunctionHook<decltype(samp::functions::kRakPeerHandleRpcPacket)::Sig>;
    using FactoryHook = FunctionHook<decltype(samp::functions::kCreateRakClientInterface)::Sig>;

    SAMPManager() = default;
    void Initialize();
    void Terminate();

    bool OnRpcPacket(RpcPacketHook::Original original, GameAddress rakPeer, GameAddress data, std::uint32_t length,
                     samp::PlayerId sender);
    GameAddress OnCreateRakClient(FactoryHook::Original original);

    RpcPacketHook rpcPacketHook_;
    FactoryHook factoryHook_;
    std::atomic<GameAddress> rakClient_{0};
    std::atomic<GameAddress> rakPeer_{0};
};
