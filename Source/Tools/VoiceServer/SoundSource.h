#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// What a voice bot says: signed 16-bit mono PCM at 48000 Hz, read one 20 ms
// frame at a time.
namespace voice::reference
{
    inline constexpr std::uint32_t kSampleRate = 48000;
    inline constexpr std::size_t kFrameSamples = 960;

    class SoundSource
    {
    public:
        virtual ~SoundSource() = default;
        // Fills `samples` with what comes next.
        virtual void Read(std::span<std::int16_t> samples) = 0;
    };

    // A sine wave: `frequency` in Hz (above 0, below 24000), `amplitude` a
    // share of full scale (0 to 1). Throws std::invalid_argument otherwise.
    class ToneSource final : public SoundSource
    {
    public:
        ToneSource(double frequency, double amplitude);
        void Read(std::span<std::int16_t> samples) override;

    private:
        double step_;
        double peak_;
        double phase_ = 0;
    };

    // Given samples once, then silence.
    class SampleSource final : public SoundSource
    {
    public:
        explicit SampleSource(std::vector<std::int16_t> samples);
        void Read(std::span<std::int16_t> samples) override;

    private:
        std::vector<std::int16_t> samples_;
        std::size_t next_ = 0;
    };

    // The longest WAV file LoadWav takes.
    inline constexpr std::size_t kMaxWavSeconds = 600;

    // A WAV file as mono 48 kHz samples: any channel count is averaged down
    // and any other rate resampled (miniaudio's decoder and converters).
    // Throws std::runtime_error with a text naming the file when it cannot
    // be read as WAV, holds no samples or is longer than kMaxWavSeconds.
    std::vector<std::int16_t> LoadWav(const std::filesystem::path& path);
}
