/*
 * Initialize finds samp.dll, recognises its build and stores it with SAMP::SetModule before
 * installing two detours, because resolving their targets needs the recognised build. The
 * RPC-packet detour copies each received RPC and lets NetClient decide through DecideIncomingRpc.
 * It then passes on the original bytes, the rebuilt bytes or nothing. The factory detour records
 * the new RakClientInterface and the RakPeer before it, then replaces three of the interface's
 * methods. Terminate removes both detours.
 */
#include "Client/Private/Game/SAMP/SAMPManager.h"

#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/Game/SAMP/IncomingRpc.h"
#include "Client/Private/Game/SAMP/NetClient.h"
#include "Client/Private/Game/SAMP/RakClientMethods.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Modules.h"
#include "Shared/Public/GameAddressFormat.h"
#include "Shared/Public/GameBuffer.h"
#include "Shared/Public/Logger.h"

#include <vector>

void SAMPManager::Initialize()
{
    const GameAddress base = host::modules::GetHandle(u"samp.dll");
    if (base == 0)
    {
        LOG_CRITICAL("Samp not loaded");
        CrashHandler::ManualCrash("SA:MP is not loaded");
    }
    LOG_DEBUG("SAMP loaded at {}", AsPointer(base));

    const std::uint32_t entryPoint = SAMP::ReadEntryPoint(base);
    const std::optional<samp::Build> build = SAMP::FindBuild(entryPoint);
    if (!build)
    {
        LOG_CRITICAL("Unknown SAMP version (Entry point is {})", entryPoint);
        CrashHandler::ManualCrash("Unknown SA:MP version");
    }
    LOG_DEBUG("SAMP version is {}", build->name);
    // This must come before the Resolve calls below, which throw while no build is set.
    SAMP::SetModule(base, build->index);

    rpcPacketHook_.SetTarget(SAMP::Resolve(samp::functions::kRakPeerHandleRpcPacket));
    rpcPacketHook_.SetHandler([this](RpcPacketHook::Original original, GameAddress rakPeer, GameAddress data,
                                     std::uint32_t length, samp::PlayerId sender) {
        return OnRpcPacket(original, rakPeer, data, length, sender);
    });
    rpcPacketHook_.Install();

    factoryHook_.SetTarget(SAMP::Resolve(samp::functions::kCreateRakClientInterface));
    factoryHook_.SetHandler([this](FactoryHook::Original original) { return OnCreateRakClient(original); });
    factoryHook_.Install();
}

void SAMPManager::Terminate()
{
    rpcPacketHook_.Remove();
    factoryHook_.Remove();
}

bool SAMPManager::OnRpcPacket(RpcPacketHook::Original original, GameAddress rakPeer, GameAddress data,
                              std::uint32_t length, samp::PlayerId sender)
{
    std::vector<std::uint8_t> received(length);
    // A zero length skips the read; the empty vector still goes to the decision.
    if (length != 0)
    {
        host::memory::ReadBytes(data, received.data(), length);
    }
    samp::traffic::RpcDecision decision =
        samp::traffic::DecideIncomingRpc(received, [](std::uint8_t id, BitStream& parameters) {
            return Singleton<NetClient>::Get().OnIncomingRpc(id, parameters);
        });

    using Delivery = samp::traffic::RpcDecision::Delivery;
    switch (decision.delivery)
    {
    case Delivery::Consumed:
        // Consumed: SA:MP's handler is never called, and true is returned in its place.
        return true;
    case Delivery::Rebuilt:
    {
        // RPCs arrive on SA:MP's network thread; a buffer per thread keeps
        // the rebuilt bytes until SA:MP is done with them.
        thread_local GameBuffer rebuilt;
        const auto bytes = decision.packet.Bytes();
        // The rebuilt bytes are put in this thread's buffer, and its game address and size go to
        // the original handler instead of SA:MP's.
        return original(rakPeer, rebuilt.Assign(bytes), static_cast<std::uint32_t>(bytes.size()), sender);
    }
    case Delivery::AsReceived:
        break;
    }
    return original(rakPeer, data, length, sender);
}

GameAddress SAMPManager::OnCreateRakClient(FactoryHook::Original original)
{
    const GameAddress rakClient = original();
    // A failed factory call is returned untouched, and nothing is recorded or replaced.
    if (rakClient == 0)
    {
        return rakClient;
    }
    rakClient_ = rakClient;
    LOG_INFO("RakClient has been created");
    // The RakPeer is found at a fixed distance before the interface's address.
    rakPeer_ = rakClient - samp::kRakPeerBeforeRakClient;
    LOG_DEBUG("RakPeer: {}", AsPointer(rakPeer_));
    // Each interface the factory returns gets our methods.
    rak_client_methods::Replace(rakClient);
    return rakClient;
}
