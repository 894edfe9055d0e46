#pragma once

#include <cstddef>
#include <cstdint>

// The one audio format of voice chat: signed 16-bit PCM at 48 kHz, mono from
// the microphone and per speaker, stereo (left, right) to the speakers, in
// Opus frames of 20 ms.
namespace voice_format
{
    inline constexpr std::uint32_t kSampleRate = 48000;
    inline constexpr std::uint32_t kFrameSamples = 960;
    inline constexpr std::size_t kMaxEncodedBytes = 468;
    // Two seconds of one speaker's samples.
    inline constexpr std::size_t kMaxBufferedSamples = 2 * kSampleRate;
}
