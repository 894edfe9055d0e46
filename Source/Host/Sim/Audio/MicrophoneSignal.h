#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace host::sim::audio
{
    // The simulated sound card runs at one rate, 48 kHz, with signed 16-bit
    // samples.
    inline constexpr std::uint32_t kSampleRate = 48000;

    // What the simulated microphone hears, as signed 16-bit mono samples at
    // kSampleRate: silence, a sine tone, or a recording played once and
    // followed by silence. The signal is a function of the sample position,
    // so each device keeps its own place in it.
    class MicrophoneSignal
    {
    public:
        // Silence.
        MicrophoneSignal() = default;

        // sin(2 pi frequency n / kSampleRate) at `amplitude` of full scale;
        // throws std::invalid_argument unless 0 < frequency < kSampleRate / 2
        // and 0 <= amplitude <= 1.
        static MicrophoneSignal Tone(double frequency, double amplitude);

        static MicrophoneSignal Recording(std::vector<std::int16_t> samples);

        // The samples from `position` on, one per element of `out`.
        void Render(std::uint64_t position, std::span<std::int16_t> out) const;

    private:
        double frequency_ = 0.0;
        double amplitude_ = 0.0;
        std::shared_ptr<const std::vector<std::int16_t>> recording_;
    };

    // An audio file miniaudio's decoder reads (WAV, FLAC, MP3), converted to
    // the microphone's format; throws std::runtime_error when it cannot be
    // read.
    std::vector<std::int16_t> DecodeForMicrophone(const std::filesystem::path& path);
}
