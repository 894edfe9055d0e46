#pragma once

#include "Client/Private/Voice/VoiceClock.h"
#include "Client/Private/Voice/VoicePlayerSettings.h"
#include "Client/Private/Voice/VoicePlayers.h"
#include "Host/Public/SpatialAudio.h"

#include <cstdint>
#include <span>

// The speakers' side: every player with enough samples is placed around the
// listener and added into the stereo output, scaled by the master and the
// player's own gain. Runs on the playback device's thread.
class VoiceMixer
{
public:
    static constexpr float kCurveDistanceScaler = 35.0f;
    static constexpr float kInnerRadius = 3.0f;
    static constexpr float kInnerRadiusAngle = 0.785398163f; // pi / 4
    static constexpr host::audio::CurvePoint kVolumeCurve[4] = {{0.0f, 1.0f}, {0.1f, 0.7f}, {0.6f, 0.3f}, {1.0f, 0.0f}};
    // A sample pair is added only when one side reaches this magnitude.
    static constexpr float kMixingGate = 5.0f;
    // Gains below this are silence.
    static constexpr float kSilentGain = 0.01f;

    VoiceMixer(const host::audio::ISpatialAudio& spatial, const VoicePlayerSettings& settings)
        : spatial_(spatial), settings_(settings)
    {
    }

    // Fills `out` (n frames of left, right) from the players' buffers and
    // consumes n samples of every buffer that holds n; `master` is the
    // playback volume times two.
    void Mix(std::span<std::int16_t> out, std::size_t frames, VoicePlayers& players,
             const host::audio::Listener& listener, float master, VoiceClock::time_point now) const;

    // The emitter of a player at `position`.
    static host::audio::Emitter EmitterAt(const game::Vector3& position);

private:
    const host::audio::ISpatialAudio& spatial_;
    const VoicePlayerSettings& settings_;
};
