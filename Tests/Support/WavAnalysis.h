#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <vector>

// What tests measure in sound: 16-bit PCM WAV files read strictly, the level
// of a channel and its strongest frequency.
namespace wav_analysis
{
    struct Wav
    {
        std::uint16_t channels = 0;
        std::uint32_t sampleRate = 0;
        // Interleaved, whole frames.
        std::vector<std::int16_t> samples;
        // Bytes past the end of the RIFF chunk: none in a finished file; a
        // file still being written may have more data than its header counts
        // yet.
        std::size_t trailingBytes = 0;

        std::size_t Frames() const noexcept
        {
            return channels == 0 ? 0 : samples.size() / channels;
        }

        // One channel's samples over frames [firstFrame, firstFrame + frames),
        // cut at the end of the file.
        std::vector<std::int16_t> Channel(std::uint16_t channel, std::size_t firstFrame = 0,
                                          std::size_t frames = std::numeric_limits<std::size_t>::max()) const;
    };

    // A 16-bit PCM WAV file. Strict: the RIFF chunk must fit the file, and
    // the format chunk must come before a data chunk that fits the RIFF
    // chunk; other chunks are skipped. Throws std::runtime_error with the
    // reason otherwise.
    Wav Parse(std::span<const std::uint8_t> bytes);
    Wav Read(const std::filesystem::path& path);

    // The root mean square of the samples, as a fraction of full scale
    // (32768): a full-scale sine is about 0.707. Zero for no samples.
    double Rms(std::span<const std::int16_t> samples);

    // The strongest frequency in the samples, in Hz, between 0 and half the
    // sample rate: the peak of a Hann-windowed, zero-padded FFT, refined by
    // parabolic interpolation of the log magnitudes around it. A second of
    // a pure tone is placed to within a small fraction of a hertz. Zero for
    // silence; throws std::invalid_argument for fewer than 16 samples.
    double DominantFrequency(std::span<const std::int16_t> samples, std::uint32_t sampleRate);
}
