#pragma once

#include "Client/Private/Voice/VoicePlayerSettings.h"

#include <atomic>
#include <cstdint>
#include <string>

// What the voice window changes, put into voice chat's state and the
// settings file together. Volumes come as the sliders show them, in percent,
// and are held to 0-200 whatever was typed into a slider.
namespace voice_window_settings
{
    inline constexpr float kMostPercent = 200.0f;

    void StoreHotkey(std::uint32_t key);
    // Fractions of the screen's width and height.
    void StoreIconPosition(float x, float y);

    void SetCaptureVolume(std::atomic<float>& volume, float percent);
    void SetPlaybackVolume(std::atomic<float>& volume, float percent);

    // A player's slider: within 0.5 of 100 the player has no volume of their
    // own any more; the whole map goes into the settings.
    void SetPlayerVolume(VoicePlayerSettings& players, const std::string& nickname, float percent);
    // Mutes or unmutes the player; the whole set goes into the settings.
    void ToggleMuted(VoicePlayerSettings& players, const std::string& nickname);
}
