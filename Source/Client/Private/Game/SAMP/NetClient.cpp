/*
 * Interprets SA:MP traffic intercepted by its caller. Incoming RPCs are parsed through their typed
 * layouts and become UserInterface, CEFUI page or Nametags calls. Text draws pass through the logo
 * filter, which may report a server name and move the draw off-screen in place. The outgoing join
 * request gets kClientVersion. Packet 223 sub-messages go to the page, the server-interface sink
 * or the voice-chat sink. UI targets are singletons used only once initialized, so earlier
 * messages are dropped, and outgoing custom packets go through the RakClient that SA:MP's net game
 * holds.
 */
#include "Client/Private/Game/SAMP/NetClient.h"

#include "Client/Private/Game/SAMP/Messages/CustomPackets.h"
#include "Client/Private/Game/SAMP/Messages/Rpcs.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Client/Private/Paths.h"
#include "Client/Private/Rendering/Nametags.h"
#include "Client/Private/UI/CEFUI.h"
#include "Client/Private/UI/UserInterface.h"
#include "Host/Public/SampDescriptors.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/RakNetStream.h"
#include "Shared/Public/String.h"

#include <algorithm>

namespace
{
    using namespace samp::messages;

    // These are passed unchanged as the last three arguments of the send slot in SendCustomPacket.
    constexpr std::int32_t kSendPriority = 1;
    constexpr std::int32_t kSendReliability = 9;
    constexpr char kSendChannel = 0;

    constexpr std::int32_t kSpeedometerNoticeType = 2;
    constexpr std::u32string_view kSpeedometerNoticeTitle = U"Спидометр";
    constexpr std::u32string_view kSpeedometerNoticeText =
        U"Вы можете изменять стиль спидометра используя команду /speedostyle [от 1 до 3 включительно]";
    // This duration is in the same unit as NotificationPacket::durationMs, which is milliseconds,
    // since both reach AddNotification.
    constexpr std::uint32_t kSpeedometerNoticeDuration = 3500;

    // Messages that reach the page only once its controller exists; before
    // then (the connection comes long after start-up) they have no effect.
    template <typename F>
    void WithPage(F&& f)
    {
        if (Singleton<CEFUI>::IsInitialized())
        {
            f(Singleton<CEFUI>::Get());
        }
    }

    // Works like WithPage, but for the UserInterface singleton.
    template <typename F>
    void WithUserInterface(F&& f)
    {
        if (Singleton<UserInterface>::IsInitialized())
        {
            f(Singleton<UserInterface>::Get());
        }
    }

    // Reads a message of type M from `stream`; nothing when it is short.
    template <typename M>
    std::optional<M> ReadMessage(BitStream& stream)
    {
        // A fresh default M on each call means a short message never carries fields over from an
        // earlier one.
        M message;
        if (!message.Read(stream))
        {
            return std::nullopt;
        }
        return message;
    }

    // Server texts arrive as raw ANSI bytes; this converts them for the UI.
    String FromAnsi(const std::string& text)
    {
        return String(text, Encoding::Ansi);
    }
}

void NetClient::Initialize()
{
    logoFilter_ = LogoFilter::Load(LogoFilter::FileIn(Paths::GetGameDirectory()));
}

bool NetClient::OnIncomingRpc(std::uint8_t id, BitStream& parameters)
{
    // Every case ends in break and the function always returns true. RPCs are only observed or
    // rewritten in place, never dropped.
    switch (static_cast<RpcId>(id))
    {
    case RpcId::ScrGivePlayerMoney:
        if (const auto money = ReadMessage<GivePlayerMoney>(parameters))
        {
            WithUserInterface([&](UserInterface& ui) { ui.GiveMoney(money->amount); });
        }
        break;
    case RpcId::ScrResetPlayerMoney:
        WithUserInterface([](UserInterface& ui) { ui.ResetMoney(); });
        break;
    case RpcId::ScrWorldPlayerAdd:
        // Standard servers send no marker, so nametags are touched only for the community server's
        // variant. A zero marker clears the mark.
        if (const auto player = ReadMessage<WorldPlayerAdd>(parameters); player && player->marker)
        {
            if (Singleton<Nametags>::IsInitialized())
            {
                Singleton<Nametags>::Get().SetMarked(player->playerId, *player->marker != 0);
            }
        }
        break;
    case RpcId::ScrSetPlayerWantedLevel:
        if (const auto wanted = ReadMessage<SetPlayerWantedLevel>(parameters))
        {
            WithPage([&](CEFUI& page) { page.SetPlayerWantedLevel(wanted->level); });
        }
        break;
    case RpcId::ScrShowTextDraw:
        OnShowTextDraw(parameters);
        break;
    case RpcId::ScrServerJoin:
        // Join and quit parameters are not read; only the event itself reaches the UI.
        WithUserInterface([](UserInterface& ui) { ui.AddPlayer(); });
        break;
    case RpcId::ScrServerQuit:
        WithUserInterface([](UserInterface& ui) { ui.RemovePlayer(); });
        break;
    case RpcId::ScrInitGame:
        if (const auto game = ReadMessage<InitGame>(parameters))
        {
            WithPage([&](CEFUI& page) { page.SetPlayerId(game->playerId); });
        }
        break;
    case RpcId::ScrWorldVehicleAdd:
        if (const auto vehicle = ReadMessage<WorldVehicleAdd>(parameters))
        {
            LOG_TRACE("ScrWorldVehicleAdd(vehicleId={}, modelId={});", vehicle->vehicleId, vehicle->modelId);
        }
        break;
    default:
        break;
    }
    return true;
}

void NetClient::OnShowTextDraw(BitStream& parameters)
{
    // A draw too short for its layout is passed on untouched.
    auto draw = ReadMessage<ShowTextDraw>(parameters);
    if (!draw)
    {
        return;
    }
    // Judge decides from the draw's position and text whether to hide it and whether it names the
    // server.
    const LogoFilter::Verdict verdict = logoFilter_.Judge(draw->x, draw->y, draw->text);
    if (verdict.serverName)
    {
        WithPage([&](CEFUI& page) { page.SetServerName(FromAnsi(*verdict.serverName).ToString(Encoding::Utf8)); });
    }
    if (verdict.hide)
    {
        // Only x changes, and OverwritePosition rewrites y with its own unchanged value. Floats
        // keep their width, so SA:MP receives a stream of the same length.
        draw->x = LogoFilter::kHiddenX;
        draw->OverwritePosition(parameters);
    }
}

bool NetClient::OnOutgoingRpc(std::uint32_t id, BitStream& stream)
{
    if (id == static_cast<std::uint32_t>(RpcId::ClientJoin))
    {
        // The result is ignored. When the layout does not fit, the request goes out with its
        // original version.
        ReplaceClientVersion(stream, kClientVersion);
    }
    return true;
}

// Packets other than 223 pass through untouched in both directions.
bool NetClient::OnIncomingPacket(std::uint8_t, BitStream&)
{
    return true;
}

bool NetClient::OnOutgoingPacket(std::uint8_t, BitStream&)
{
    return true;
}

void NetClient::OnCustomPacket(std::uint8_t sub, BitStream& payload)
{
    switch (static_cast<CustomPacketSub>(sub))
    {
    case CustomPacketSub::VehicleState:
        OnVehiclePacket(payload);
        break;
    case CustomPacketSub::Condition:
        if (const auto condition = ReadMessage<ConditionPacket>(payload))
        {
            WithPage([&](CEFUI& page) {
                page.SetPlayerDisease(condition->disease);
                page.SetPlayerFracture(condition->fracture);
            });
        }
        break;
    case CustomPacketSub::Coins:
        if (const auto coins = ReadMessage<CoinsPacket>(payload))
        {
            WithPage([&](CEFUI& page) { page.SetPlayerCoins(coins->coins); });
        }
        break;
    case CustomPacketSub::Satiety:
        if (const auto satiety = ReadMessage<SatietyPacket>(payload))
        {
            // The page takes the satiety as a float.
            WithPage([&](CEFUI& page) { page.SetPlayerSatiety(static_cast<float>(satiety->satiety)); });
        }
        break;
    case CustomPacketSub::Rubc:
        if (const auto rubc = ReadMessage<RubcPacket>(payload))
        {
            WithPage([&](CEFUI& page) { page.SetPlayerRUBC(rubc->value); });
        }
        break;
    case CustomPacketSub::Notification:
        OnNotification(payload);
        break;
    case CustomPacketSub::InterfaceOpen:
    // These three share one handler, which switches on the sub again after checking the sink.
    case CustomPacketSub::InterfaceEvent:
    case CustomPacketSub::InterfaceClose:
        OnServerInterfacePacket(sub, payload);
        break;
    case CustomPacketSub::Voice:
        OnVoiceChatPacket(payload);
        break;
    default:
        // 0 and every sub-identifier without a meaning: consumed.
        break;
    }
}

void NetClient::OnVehiclePacket(BitStream& payload)
{
    const auto state = ReadMessage<VehicleStatePacket>(payload);
    if (!state)
    {
        return;
    }
    switch (static_cast<VehicleStateKind>(state->kind))
    {
    case VehicleStateKind::SpeedometerEnabled:
        WithPage([&](CEFUI& page) {
            page.SetSpeedometerEnabled(state->flag);
            // exchange makes the notice appear at most once, even across threads. If the page is
            // not initialized the lambda never runs, so the notice stays pending for a later
            // message.
            if (speedometerNoticePending_.exchange(false))
            {
                page.AddNotification(kSpeedometerNoticeType, String(kSpeedometerNoticeTitle),
                                     String(kSpeedometerNoticeText), kSpeedometerNoticeDuration);
            }
        });
        break;
    case VehicleStateKind::CarLocked:
        WithPage([&](CEFUI& page) { page.SetPlayerCarLocked(state->flag); });
        break;
    case VehicleStateKind::CarFuel:
        WithPage([&](CEFUI& page) { page.SetPlayerCarFuel(state->fuel); });
        break;
    case VehicleStateKind::CarHasLimit:
        WithPage([&](CEFUI& page) { page.SetPlayerCarHasLimit(state->flag); });
        break;
    default:
        break;
    }
}

void NetClient::OnNotification(BitStream& payload)
{
    const auto notification = ReadMessage<NotificationPacket>(payload);
    if (!notification)
    {
        return;
    }
    // A negative duration means no time at all, not four billion milliseconds.
    const auto duration = static_cast<std::uint32_t>(std::max(notification->durationMs, 0));
    WithPage([&](CEFUI& page) {
        page.AddNotification(notification->kind, FromAnsi(notification->title), FromAnsi(notification->body),
                             duration);
    });
}

void NetClient::OnServerInterfacePacket(std::uint8_t sub, BitStream& payload)
{
    // The atomic is loaded once, so the checks and calls below use the same sink even if
    // SetServerInterfaceSink runs meanwhile.
    IServerInterfaceSink* sink = serverInterface_;
    if (sink == nullptr || !sink->HasBrowser())
    {
        return;
    }
    switch (static_cast<CustomPacketSub>(sub))
    {
    case CustomPacketSub::InterfaceOpen:
        if (auto open = ReadMessage<InterfaceOpenPacket>(payload))
        {
            sink->Open(open->name, open->parameters);
        }
        break;
    case CustomPacketSub::InterfaceEvent:
        // Events are ignored, and their payload left unread, while no interface is open.
        if (!sink->IsOpen())
        {
            break;
        }
        if (auto event = ReadMessage<InterfaceEventPacket>(payload))
        {
            sink->Event(event->name, event->parameters);
        }
        break;
    case CustomPacketSub::InterfaceClose:
        if (sink->IsOpen())
        {
            sink->Close();
        }
        break;
    default:
        break;
    }
}

void NetClient::OnVoiceChatPacket(BitStream& payload)
{
    const auto control = ReadMessage<VoiceControlPacket>(payload);
    if (!control)
    {
        return;
    }
    // Loaded once for the same reason as in OnServerInterfacePacket. With no sink, only the
    // failure is logged.
    IVoiceChatSink* sink = voiceChat_;
    switch (static_cast<VoiceControlKind>(control->kind))
    {
    case VoiceControlKind::InitFailed:
        if (sink != nullptr)
        {
            sink->InitFailed(control->code);
        }
        else
        {
            LOG_ERROR("Voice chat init failed: {}", control->code);
        }
        break;
    case VoiceControlKind::Start:
        if (sink != nullptr)
        {
            // The session is built from the two credentials, the address and the port carried in
            // the packet.
            sink->StartSession(
                IVoiceChatSink::Session{control->credentialA, control->credentialB, control->address, control->port});
        }
        break;
    case VoiceControlKind::Allowed:
        if (sink != nullptr)
        {
            // Any non-zero byte counts as allowed.
            sink->SetAllowed(control->allowed != 0);
        }
        break;
    default:
        break;
    }
}

void NetClient::SendServerInterfaceEvent(std::string_view name, const BitStream& parameters)
{
    InterfaceEventPacket event;
    event.name = std::string(name);
    event.parameters = parameters;
    SendCustomPacket(BuildCustomPacket(event));
}

void NetClient::SendServerInterfaceClosed()
{
    SendCustomPacket(BuildCustomPacket(InterfaceClosePacket{}));
}

void NetClient::SendVoiceInitRequest()
{
    SendCustomPacket(BuildCustomPacket(VoiceInitRequestPacket{}));
}

void NetClient::SendCustomPacket(const BitStream& packet)
{
    // Without a net game or its RakClient, the packet is silently not sent.
    const GameAddress netGame = SAMP::ReadGlobal(samp::globals::kNetGame);
    if (netGame == 0)
    {
        return;
    }
    const GameAddress rakClient = SAMP::Resolve(samp::members::kNetGameRakClient).Read(netGame);
    if (rakClient == 0)
    {
        return;
    }
    // Wraps the packet as the stream object whose address SA:MP's send slot expects.
    const RakNetStreamObject stream(packet);
    samp::slots::kSend.Call(rakClient, stream.Address(), kSendPriority, kSendReliability, kSendChannel);
}
