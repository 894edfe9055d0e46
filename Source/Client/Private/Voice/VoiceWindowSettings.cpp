/*
 * Puts what the voice window changes into voice chat's live state and the settings together.
 * Percent values go through Gain, which clamps and divides by 100; the capture and playback
 * volumes set their atomic first, then the settings. Player volume and mute calls get the whole
 * map or set back from VoicePlayerSettings and replace the stored copy with it.
 */
#include "Client/Private/Voice/VoiceWindowSettings.h"

#include "Client/Private/Settings.h"

#include <algorithm>

namespace voice_window_settings
{
    namespace
    {
        float Gain(float percent)
        {
            // 75 gives 0.75, 250 is held to 200 and gives 2.0, and -5 gives 0.
            return std::clamp(percent, 0.0f, kMostPercent) / 100.0f;
        }
    }

    void StoreHotkey(std::uint32_t key)
    {
        // Stored signed, as the settings keep it.
        Singleton<Settings>::Get().Modify(
            [key](Settings::Values& values) { values.voiceHotkey = static_cast<std::int32_t>(key); });
    }

    void StoreIconPosition(float x, float y)
    {
        Singleton<Settings>::Get().Modify([x, y](Settings::Values& values) {
            values.iconX = x;
            values.iconY = y;
        });
    }

    void SetCaptureVolume(std::atomic<float>& volume, float percent)
    {
        const float gain = Gain(percent);
        volume = gain;
        Singleton<Settings>::Get().Modify([gain](Settings::Values& values) { values.captureVolume = gain; });
    }

    void SetPlaybackVolume(std::atomic<float>& volume, float percent)
    {
        const float gain = Gain(percent);
        volume = gain;
        Singleton<Settings>::Get().Modify([gain](Settings::Values& values) { values.playbackVolume = gain; });
    }

    void SetPlayerVolume(VoicePlayerSettings& players, const std::string& nickname, float percent)
    {
        // The whole map returned replaces the stored one, so removed entries disappear from the
        // settings too.
        const VoicePlayerSettings::Volumes volumes = players.SetVolume(nickname, Gain(percent));
        Singleton<Settings>::Get().Modify([&volumes](Settings::Values& values) {
            values.playersVolumes = {volumes.begin(), volumes.end()};
        });
    }

    void ToggleMuted(VoicePlayerSettings& players, const std::string& nickname)
    {
        // The whole muted set returned replaces the stored one.
        VoicePlayerSettings::Muted muted = players.ToggleMuted(nickname);
        Singleton<Settings>::Get().Modify(
            [&muted](Settings::Values& values) { values.mutedPlayers = std::move(muted); });
    }
}
