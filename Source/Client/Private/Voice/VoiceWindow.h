#pragma once

#include "Client/Private/Rendering/IRenderingLayer.h"
#include "Client/Private/Voice/VoiceWindowInput.h"
#include "Host/Public/GameAddress.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class VoicePlayers;
class VoicePlayerSettings;
struct ImVec2;

// The visible side of voice chat, drawn with Dear ImGui after every other
// layer's first pass: the list of players heard right now, the microphone
// icon on the HUD, and the "Voice chat" window (volumes, the push-to-talk
// key, the icon's place, each player's volume and mute), opened with F11.
// It also takes the game window's messages for push-to-talk. Drawing and
// messages run on the game thread.
class VoiceWindow final : public IRenderingLayer
{
public:
    // What the window shows of voice chat and changes in it.
    struct Voice
    {
        VoicePlayers& players;
        VoicePlayerSettings& playerSettings;
        std::atomic<bool>& pushToTalk;
        std::atomic<float>& captureVolume;
        std::atomic<float>& playbackVolume;
        // The session is authenticated and the server lets the player speak.
        std::function<bool()> maySpeak;
    };

    // The holder name of SA:MP's cursor while the window is open.
    static constexpr const char* kCursorHolder = "VoiceChat";
    // The icon's side, in pixels.
    static constexpr float kIconSize = 60.0f;

    explicit VoiceWindow(Voice voice);

    // Voice chat came up: the window takes the stored key and icon place and
    // starts drawing and taking messages.
    void Activate();
    // Voice chat went down: the window closes (giving the cursor back),
    // push-to-talk ends, and nothing is drawn or taken until it comes up.
    void Deactivate();

    // A message of the game's window; true when it ends its way here.
    bool HandleMessage(std::uint32_t message, std::uint32_t wParam);

    void OnInitialize() override;
    void OnPostRender() override;

private:
    enum Texture : std::size_t
    {
        kMicrophone,
        kMicrophoneActive,
        kMicrophoneMuted,
        kSpeaker,
        kTextureCount,
    };

    void Apply(const VoiceWindowInput::Effects& effects);
    static bool KeysFree();
    static bool ShowsIcon();

    void DrawTalkingList(const ImVec2& screen) const;
    void DrawIcon(const ImVec2& screen);
    void DrawWindow(const ImVec2& screen);
    void DrawHotkey();
    void DrawPlayers();

    Voice voice_;
    VoiceWindowInput input_;
    bool active_ = false;
    // The icon's top-left corner, as fractions of the screen.
    float iconX_ = 0.0f;
    float iconY_ = 0.0f;
    std::array<GameAddress, kTextureCount> textures_{};
};
