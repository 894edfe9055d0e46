/*
 * Produces the 48 kHz signed 16-bit mono samples a bot speaks: a tone source that generates a sine
 * wave without end, a sample source that plays a fixed buffer once and then silence, and a WAV
 * loader that decodes a file into such a buffer. Read fills a caller-sized span on each call, and
 * each source keeps its position between calls.
 */
#include "Tools/VoiceServer/SoundSource.h"

#include <miniaudio.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace voice::reference
{
    ToneSource::ToneSource(double frequency, double amplitude)
    {
        // The test is negated so that a NaN frequency or amplitude fails both comparisons and
        // throws too.
        if (!(frequency > 0.0 && frequency < kSampleRate / 2.0))
        {
            throw std::invalid_argument("a tone's frequency must be above 0 and below 24000 Hz");
        }
        if (!(amplitude >= 0.0 && amplitude <= 1.0))
        {
            throw std::invalid_argument("a tone's amplitude must be a share of full scale from 0 to 1");
        }
        // The phase advances by this many radians per sample: 1000 Hz gives 2π·1000/48000 ≈ 0.131.
        step_ = 2.0 * std::numbers::pi * frequency / kSampleRate;
        peak_ = amplitude * 32767.0;
    }

    void ToneSource::Read(std::span<std::int16_t> samples)
    {
        for (std::int16_t& sample : samples)
        {
            sample = static_cast<std::int16_t>(std::lround(peak_ * std::sin(phase_)));
            // Wrapping into [0, 2π) keeps the phase small, so sin stays precise over long tones.
            phase_ = std::fmod(phase_ + step_, 2.0 * std::numbers::pi);
        }
    }

    SampleSource::SampleSource(std::vector<std::int16_t> samples) : samples_(std::move(samples)) {}

    void SampleSource::Read(std::span<std::int16_t> samples)
    {
        // Example: 1000 samples read in 960-sample frames give 960, then 40 followed by 920 zeros,
        // then only zeros.
        const std::size_t count = std::min(samples.size(), samples_.size() - next_);
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(next_), count, samples.begin());
        std::fill(samples.begin() + static_cast<std::ptrdiff_t>(count), samples.end(), std::int16_t{0});
        next_ += count;
    }

    std::vector<std::int16_t> LoadWav(const std::filesystem::path& path)
    {
        const std::string name = path.string();
        // The decoder converts any channel count and rate to one 16-bit channel at 48 kHz, so one
        // PCM frame is one sample.
        ma_decoder_config config = ma_decoder_config_init(ma_format_s16, 1, kSampleRate);
        config.encodingFormat = ma_encoding_format_wav;
        ma_decoder decoder;
        const ma_result opened = ma_decoder_init_file(name.c_str(), &config, &decoder);
        if (opened != MA_SUCCESS)
        {
            throw std::runtime_error("cannot read '" + name + "' as a WAV file: " + ma_result_description(opened));
        }
        // 600 s at 48000 Hz is 28,800,000 samples; the check after each appended chunk throws once
        // the total passes it.
        constexpr std::size_t kLimit = kMaxWavSeconds * kSampleRate;
        std::vector<std::int16_t> samples;
        std::int16_t chunk[4096];
        for (;;)
        {
            ma_uint64 read = 0;
            const ma_result result = ma_decoder_read_pcm_frames(&decoder, chunk, std::size(chunk), &read);
            samples.insert(samples.end(), chunk, chunk + read);
            if (samples.size() > kLimit)
            {
                ma_decoder_uninit(&decoder);
                throw std::runtime_error("'" + name + "' is longer than " + std::to_string(kMaxWavSeconds) +
                                         " seconds");
            }
            if (result == MA_AT_END || (result == MA_SUCCESS && read == 0))
            {
                break;
            }
            if (result != MA_SUCCESS)
            {
                ma_decoder_uninit(&decoder);
                throw std::runtime_error("cannot read '" + name + "': " + ma_result_description(result));
            }
        }
        ma_decoder_uninit(&decoder);
        if (samples.empty())
        {
            throw std::runtime_error("'" + name + "' holds no samples");
        }
        return samples;
    }
}
