#pragma once

#include "Client/Private/Events/EventSubscriptions.h"
#include "Client/Private/Events/Events.h"
#include "Client/Private/Game/SAMP/ServerMessageSinks.h"
#include "Client/Private/Voice/JitterBuffers.h"
#include "Client/Private/Voice/VoiceObserver.h"
#include "Client/Private/Voice/VoicePlayerSettings.h"
#include "Client/Private/Voice/VoicePlayers.h"
#include "Client/Private/Voice/VoiceWindow.h"
#include "Host/Public/SpatialAudio.h"
#include "Shared/Public/Singleton.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

class VoiceCapture;
class VoiceDevices;
class VoiceMixer;
class VoiceTransport;

// Positional push-to-talk voice chat between the players of a server. The
// game server hands out a session with the voice server; speech goes out as
// Opus frames in sealed datagrams while the push-to-talk key is held, and
// what the others say is decoded per player and mixed into the speakers
// from where each one stands relative to the camera.
class VoiceChat final : public IVoiceChatSink
{
    friend class Singleton<VoiceChat>;

public:
    // The game server's messages.
    void StartSession(const Session& session) override;
    void SetAllowed(bool allowed) override;
    void InitFailed(std::uint8_t code) override;

    // 0 idle, 1 requested, 2 authenticating, 3 authenticated.
    std::uint32_t State() const;
    bool IsAllowed() const noexcept
    {
        return !blocked_;
    }
    bool IsPushToTalk() const noexcept
    {
        return pushToTalk_;
    }
    void SetPushToTalk(bool pressed) noexcept
    {
        pushToTalk_ = pressed;
    }
    float CaptureVolume() const noexcept
    {
        return captureVolume_;
    }
    void SetCaptureVolume(float volume) noexcept
    {
        captureVolume_ = volume;
    }
    float PlaybackVolume() const noexcept
    {
        return playbackVolume_;
    }
    void SetPlaybackVolume(float volume) noexcept
    {
        playbackVolume_ = volume;
    }

    VoicePlayers& Players() noexcept
    {
        return players_;
    }
    VoicePlayerSettings& PlayerSettings() noexcept
    {
        return playerSettings_;
    }

    // A message of the game's window, for the voice window: (handled, 0).
    std::pair<bool, std::int32_t> HandleMessage(std::uint32_t message, std::uint32_t wParam)
    {
        return {window_ != nullptr && window_->HandleMessage(message, wParam), 0};
    }

    // Who watches the session (diagnostics); null: nobody.
    void SetObserver(IVoiceObserver* observer);

    // The audio threads' work, callable directly.
    void OnCaptured(std::span<const std::int16_t> samples);
    void OnPlayback(std::span<std::int16_t> out, std::uint32_t frames);
    // Decodes what every player's jitter buffer holds (game thread).
    void ProcessJitterBuffers();

private:
    VoiceChat();
    ~VoiceChat();
    void Initialize();
    void Terminate();

    void OnWinMain(events::game::winmain& event);
    void OnUpdate(events::game::update& event);
    void UpdatePositions();
    // The game window is in front and its menu is not active.
    static bool GameHasFocus();
    [[noreturn]] static void FailStartup(std::string_view reason);

    EventSubscriptions subscriptions_;
    std::unique_ptr<VoiceTransport> transport_;
    std::unique_ptr<VoiceDevices> devices_;
    std::unique_ptr<VoiceCapture> capture_;
    std::unique_ptr<host::audio::ISpatialAudio> spatial_;
    std::unique_ptr<VoiceMixer> mixer_;
    // Set once the start-up has brought everything up.
    std::atomic<bool> running_{false};

    std::atomic<bool> pushToTalk_{false};
    std::atomic<bool> blocked_{false};
    std::atomic<float> captureVolume_{1.0f};
    std::atomic<float> playbackVolume_{1.0f};

    VoicePlayers players_;
    VoicePlayerSettings playerSettings_;
    JitterBuffers jitter_;

    std::mutex listenerMutex_;
    host::audio::Listener listener_{};

    // Made and registered as a rendering layer once: layers stay for the
    // life of the process.
    std::unique_ptr<VoiceWindow> window_;
};
