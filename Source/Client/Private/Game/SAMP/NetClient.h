#pragma once

#include "Client/Private/Game/SAMP/LogoFilter.h"
#include "Client/Private/Game/SAMP/ServerMessageSinks.h"
#include "Shared/Public/BitStream.h"
#include "Shared/Public/Singleton.h"

#include <atomic>
#include <cstdint>
#include <string_view>

// Gives meaning to the SA:MP traffic SAMPManager intercepts. A few standard
// RPCs become user-interface state, server logo draws are moved off the
// screen, the join request carries the client's version, and packet 223
// carries the community's own messages both ways: HUD values, notifications,
// server interfaces and voice chat.
//
// Every message is read through its typed layout; a message shorter than its
// layout has no effect, and unknown sub-identifiers and kinds are consumed.
// The handlers run on the thread SA:MP handles its traffic on; the senders on
// the game thread.
class NetClient
{
    friend class Singleton<NetClient>;

public:
    // The version text the join request carries.
    static constexpr std::string_view kClientVersion = "VLM-1.0.0";

    // A received RPC: its parameters may be rewritten in place. Every RPC goes
    // on to SA:MP (true).
    bool OnIncomingRpc(std::uint8_t id, BitStream& parameters);
    // An RPC SA:MP sends, its stream from bit 0; may be rewritten.
    bool OnOutgoingRpc(std::uint32_t id, BitStream& stream);
    bool OnIncomingPacket(std::uint8_t id, BitStream& stream);
    bool OnOutgoingPacket(std::uint8_t id, BitStream& stream);
    // A received packet 223 (never passed on to SA:MP).
    void OnCustomPacket(std::uint8_t sub, BitStream& payload);

    // Packet 223 to the server: an event of the open server interface (name
    // ANSI, then every bit of `parameters`), the interface closed on this
    // side, and the request for a voice session. Nothing is sent while SA:MP
    // has no net game.
    void SendServerInterfaceEvent(std::string_view name, const BitStream& parameters);
    void SendServerInterfaceClosed();
    void SendVoiceInitRequest();

    // Where server-interface and voice messages go; null drops them.
    void SetServerInterfaceSink(IServerInterfaceSink* sink) noexcept
    {
        serverInterface_ = sink;
    }
    void SetVoiceChatSink(IVoiceChatSink* sink) noexcept
    {
        voiceChat_ = sink;
    }

    // Replaces the branding the logo filter judges by.
    void SetLogoFilter(LogoFilter filter)
    {
        logoFilter_ = std::move(filter);
    }

private:
    NetClient() = default;
    // Reads the branding file of the game folder.
    void Initialize();
    void Terminate() {}

    void OnShowTextDraw(BitStream& parameters);
    void OnVehiclePacket(BitStream& payload);
    void OnNotification(BitStream& payload);
    void OnServerInterfacePacket(std::uint8_t sub, BitStream& payload);
    void OnVoiceChatPacket(BitStream& payload);
    void SendCustomPacket(const BitStream& packet);

    LogoFilter logoFilter_;
    std::atomic<bool> speedometerNoticePending_{true};
    std::atomic<IServerInterfaceSink*> serverInterface_{nullptr};
    std::atomic<IVoiceChatSink*> voiceChat_{nullptr};
};
