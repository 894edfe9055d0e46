/*
 * Ties the voice pieces together. The transport's receive callback fills the jitter buffers; the
 * game's update refreshes positions and decodes them; the device's playback callback mixes them
 * spatially; and its capture callback feeds the encoder and transport. Initialize builds the
 * transport, devices, settings and window. OnWinMain, which must come after it, starts the
 * devices, encoder, socket, spatial audio, mixer and keepalive, and only then sets running_. Both
 * device callbacks return early until running_ is set, the session is authenticated and the game
 * has focus.
 */
#include "Client/Private/Voice/VoiceChat.h"

#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/Game/SAMP/NetClient.h"
#include "Client/Private/Game/SAMP/Players.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Client/Private/Rendering/HResultCheck.h"
#include "Client/Private/Rendering/RenderingManager.h"
#include "Client/Private/Settings.h"
#include "Client/Private/Startup.h"
#include "Client/Private/Voice/VoiceCapture.h"
#include "Client/Private/Voice/VoiceDevices.h"
#include "Client/Private/Voice/VoiceMixer.h"
#include "Client/Private/Voice/VoiceTransport.h"
#include "Host/Public/AudioDevices.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Public/System.h"
#include "Host/Public/Window.h"
#include "Shared/Public/Logger.h"

namespace
{
    constexpr float kSpeedOfSound = 343.5f;
    // The voice window's drawing comes before the chat's and the browsers'.
    constexpr std::int32_t kWindowLayer = -1;

    host::audio::Vector3 ToAudio(const game::Vector3& vector)
    {
        return {vector.x, vector.y, vector.z};
    }
}

VoiceChat::VoiceChat() = default;
VoiceChat::~VoiceChat() = default;

void VoiceChat::Initialize()
{
    // Runs on the receive thread: each frame goes straight into that player's jitter buffer,
    // stamped with its arrival time.
    transport_ = std::make_unique<VoiceTransport>(VoiceTransport::Dependencies{
        .voice =
            [this](std::uint16_t id, std::uint32_t frameNumber, std::span<const std::uint8_t> frame) {
                jitter_.Accept(players_[id], id, frameNumber, frame, VoiceClock::now());
            },
        .localPlayerId = [] { return samp_players::LocalPlayerId(); },
        .nowMs = [] { return host::system::TickCount(); },
    });
    devices_ = std::make_unique<VoiceDevices>();

    subscriptions_.Subscribe(&VoiceChat::OnWinMain, this);
    subscriptions_.Subscribe(&VoiceChat::OnUpdate, this);

    // Volumes and per-player settings are copied once, at initialization.
    Singleton<Settings>::Get().Read([this](const Settings::Values& values) {
        captureVolume_ = values.captureVolume;
        playbackVolume_ = values.playbackVolume;
        playerSettings_.Load(VoicePlayerSettings::Volumes(values.playersVolumes.begin(), values.playersVolumes.end()),
                             values.mutedPlayers);
    });

    // Without a NetClient the sink is left unset.
    if (Singleton<NetClient>::IsInitialized())
    {
        Singleton<NetClient>::Get().SetVoiceChatSink(this);
    }

    // The window survives Terminate: it is built and given its render layer once, and a later
    // Initialize only activates it again.
    if (!window_)
    {
        window_ = std::make_unique<VoiceWindow>(VoiceWindow::Voice{
            .players = players_,
            .playerSettings = playerSettings_,
            .pushToTalk = pushToTalk_,
            .captureVolume = captureVolume_,
            .playbackVolume = playbackVolume_,
            .maySpeak = [this] { return State() == VoiceTransport::kAuthenticated && !blocked_; },
        });
        Singleton<RenderingManager>::Get().AddLayer(window_.get(), kWindowLayer);
    }
    window_->Activate();
}

void VoiceChat::Terminate()
{
    window_->Deactivate();
    subscriptions_.UnsubscribeAll();
    if (Singleton<NetClient>::IsInitialized())
    {
        Singleton<NetClient>::Get().SetVoiceChatSink(nullptr);
    }
    // Cleared before anything is stopped, so device callbacks that still run return early.
    running_ = false;
    // When the process is ending and devices cannot be closed at that point, only the transport is
    // stopped.
    if (IsProcessTerminating() && !host::audio::CanCloseDevicesAtExit())
    {
        // The devices' threads ended with the process; the devices go with it.
        transport_->Stop();
        return;
    }
    devices_->Stop();
    transport_->Stop();
}

void VoiceChat::FailStartup(std::string_view reason)
{
    LOG_CRITICAL("{}", reason);
    CrashHandler::ManualCrash(reason);
}

void VoiceChat::OnWinMain(events::game::winmain&)
{
    // Start returns a failure message, if there is one. Playback hands over two samples per frame,
    // so 480 frames give a span of 960 samples.
    if (const auto failure = devices_->Start(
            [this](const std::int16_t* samples, std::uint32_t count) { OnCaptured(std::span(samples, count)); },
            [this](std::int16_t* frames, std::uint32_t count) {
                OnPlayback(std::span(frames, std::size_t{2} * count), count);
            }))
    {
        FailStartup(*failure);
    }

    int opusError = 0;
    std::unique_ptr<VoiceEncoder> encoder = VoiceEncoder::Create(opusError);
    if (!encoder)
    {
        LOG_ERROR("Failed to create OPUS encoder: {}", opusError);
        FailStartup("Failed to create OPUS encoder");
    }
    capture_ = std::make_unique<VoiceCapture>(
        std::move(encoder), [this](std::span<const std::uint8_t> message) { transport_->Send(message); });

    std::uint32_t socketError = 0;
    // A socket that fails to open is only logged, and receiving is not started.
    if (transport_->OpenSocket(socketError))
    {
        transport_->StartReceiving();
    }
    else
    {
        LOG_ERROR("Failed to open the voice chat socket: 0x{:08X}", socketError);
    }

    std::int32_t result = 0;
    spatial_ = host::audio::InitializeSpatialAudio(host::audio::kSpeakerStereo, kSpeedOfSound, result);
    if (!spatial_)
    {
        CheckHResult(result);
        FailStartup("Failed to initialize X3DAudio");
    }
    mixer_ = std::make_unique<VoiceMixer>(*spatial_, playerSettings_);

    // Keepalive and running_ come last, so nothing is sent or mixed before the encoder and mixer
    // exist.
    transport_->StartKeepalive();
    running_ = true;
}

std::uint32_t VoiceChat::State() const
{
    return transport_ ? transport_->GetState() : VoiceTransport::kIdle;
}

void VoiceChat::SetObserver(IVoiceObserver* observer)
{
    transport_->SetObserver(observer);
}

void VoiceChat::StartSession(const Session& session)
{
    transport_->StartSession(session);
}

void VoiceChat::SetAllowed(bool allowed)
{
    blocked_ = !allowed;
}

void VoiceChat::InitFailed(std::uint8_t code)
{
    transport_->InitFailed(code);
}

bool VoiceChat::GameHasFocus()
{
    // Focus means the game menu is closed and the game's window is in front.
    return !SA::IsMenuOpen() && host::window::GetForegroundWindow() == SA::MainWindow();
}

void VoiceChat::OnCaptured(std::span<const std::int16_t> samples)
{
    // Samples outside push-to-talk are dropped, not gathered, so they never reach the encoder.
    if (!running_ || State() != VoiceTransport::kAuthenticated || !pushToTalk_ || blocked_ || !GameHasFocus())
    {
        return;
    }
    capture_->Capture(samples, captureVolume_);
}

void VoiceChat::OnPlayback(std::span<std::int16_t> out, std::uint32_t frames)
{
    if (!running_ || State() != VoiceTransport::kAuthenticated || !GameHasFocus())
    {
        // Besides the silence, each slot's decoded audio is thrown away, so nothing stale plays
        // when playback resumes.
        std::fill(out.begin(), out.end(), std::int16_t{0});
        for (std::uint16_t id = 0; id < VoicePlayers::kCount; ++id)
        {
            std::lock_guard lock(players_[id].mutex);
            players_[id].pcm.clear();
        }
        return;
    }
    host::audio::Listener listener;
    {
        // Copied under the lock so the mix doesn't hold listenerMutex_ while the game thread
        // updates the camera; the copy's velocity is then zeroed.
        std::lock_guard lock(listenerMutex_);
        listener = listener_;
    }
    listener.velocity = {};
    // Playback volume is doubled: a setting of 0.5 is passed as 1.0.
    mixer_->Mix(out, frames, players_, listener, playbackVolume_ * 2.0f, VoiceClock::now());
}

void VoiceChat::OnUpdate(events::game::update&)
{
    // Nothing happens until SA:MP's net game global is set.
    if (SAMP::ReadGlobal(samp::globals::kNetGame) == 0)
    {
        return;
    }
    // The transport is told whether the local player is connected, and is given a way to send the
    // voice init request through NetClient.
    transport_->Update(samp_players::IsConnected(), [] { Singleton<NetClient>::Get().SendVoiceInitRequest(); });
    UpdatePositions();
    ProcessJitterBuffers();
}

void VoiceChat::UpdatePositions()
{
    samp_players::ForEachPlacedPlayer(VoicePlayers::kCount, [this](const samp_players::PlacedPlayer& player) {
        // The name and position are read before the slot's lock is taken, so the lock covers only
        // the two assignments.
        std::string nickname = samp_players::RemoteName(player.record);
        const game::Vector3 position = SA::Position(player.gamePed);
        VoicePlayerSlot& slot = players_[player.id];
        std::lock_guard lock(slot.mutex);
        slot.nickname = std::move(nickname);
        slot.position = position;
    });
    // Without a camera, the listener keeps its previous place.
    if (const auto camera = SA::Camera())
    {
        std::lock_guard lock(listenerMutex_);
        listener_.position = ToAudio(camera->position);
        listener_.front = ToAudio(camera->front);
        listener_.top = ToAudio(camera->up);
    }
}

void VoiceChat::ProcessJitterBuffers()
{
    // One time is taken for all slots, so the late window is judged the same way for each.
    const VoiceClock::time_point now = VoiceClock::now();
    for (std::uint16_t id = 0; id < VoicePlayers::kCount; ++id)
    {
        jitter_.Process(players_[id], id, now);
    }
}
