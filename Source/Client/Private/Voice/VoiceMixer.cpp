/*
 * Mixes every player's decoded mono samples into the interleaved stereo output on the playback
 * thread. Each player is placed with the spatial audio interface and scaled by the master gain and
 * the per-player gain. Each slot is locked on its own while it is read and drained. EmitterAt
 * gives every player the same distance curve, radius and cone.
 */
#include "Client/Private/Voice/VoiceMixer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    std::int16_t SaturatingAdd(std::int16_t sample, float added)
    {
        // Clamps the float sum to the int16 range: 30000 plus 5000 gives 32767.
        return static_cast<std::int16_t>(std::clamp(static_cast<float>(sample) + added, -32768.0f, 32767.0f));
    }
}

host::audio::Emitter VoiceMixer::EmitterAt(const game::Vector3& position)
{
    host::audio::Emitter emitter;
    emitter.position = {position.x, position.y, position.z};
    emitter.innerRadius = kInnerRadius;
    emitter.innerRadiusAngle = kInnerRadiusAngle;
    emitter.volumeCurve = kVolumeCurve;
    emitter.volumeCurvePoints = static_cast<std::uint32_t>(std::size(kVolumeCurve));
    emitter.curveDistanceScaler = kCurveDistanceScaler;
    emitter.dopplerScaler = 1.0f;
    return emitter;
}

void VoiceMixer::Mix(std::span<std::int16_t> out, std::size_t frames, VoicePlayers& players,
                     const host::audio::Listener& listener, float master, VoiceClock::time_point now) const
{
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(2 * frames), std::int16_t{0});
    for (std::uint16_t id = 0; id < VoicePlayers::kCount; ++id)
    {
        VoicePlayerSlot& slot = players[id];
        std::lock_guard lock(slot.mutex);
        // A player with fewer samples than asked keeps them until enough have arrived.
        if (slot.pcm.size() < frames)
        {
            continue;
        }
        const float player = settings_.Gain(slot.nickname);
        float matrix[2] = {0.0f, 0.0f};
        spatial_.CalculateMatrix(listener, EmitterAt(slot.position), matrix);

        // Muted or silent players are not added, yet their samples are still consumed below, so
        // their buffers drain.
        if (master >= kSilentGain && player >= kSilentGain)
        {
            const float right = matrix[0] * master * player;
            const float left = matrix[1] * master * player;
            bool heard = false;
            for (std::size_t i = 0; i < frames; ++i)
            {
                const float sample = slot.pcm[i];
                const float l = sample * left;
                const float r = sample * right;
                // Quiet pairs are skipped. A sample of 2 at a combined gain of 1 gives 2, which is
                // under the gate of 5, so it is not added and does not count as heard.
                if (std::fabs(l) >= kMixingGate || std::fabs(r) >= kMixingGate)
                {
                    out[2 * i] = SaturatingAdd(out[2 * i], l);
                    out[2 * i + 1] = SaturatingAdd(out[2 * i + 1], r);
                    heard = true;
                }
            }
            if (heard)
            {
                slot.lastAudible = now;
            }
        }
        slot.pcm.erase(slot.pcm.begin(), slot.pcm.begin() + static_cast<std::ptrdiff_t>(frames));
    }
}
