/*
 * Builds the microphone's signals and renders them on demand. Tone and Recording fill the fields
 * that Render checks in turn: a recording first, then a zero amplitude as silence, else the sine.
 * DecodeForMicrophone reads an audio file into the sample vector that Recording takes.
 */
#include "Host/Sim/Audio/MicrophoneSignal.h"

#include <miniaudio.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace host::sim::audio
{
    MicrophoneSignal MicrophoneSignal::Tone(double frequency, double amplitude)
    {
        // Written as a negation so that NaN fails the test too; the frequency must stay below half
        // the sample rate, 24000 Hz.
        if (!(frequency > 0.0 && frequency < kSampleRate / 2.0))
        {
            throw std::invalid_argument("a tone's frequency must lie between 0 and 24000 Hz");
        }
        if (!(amplitude >= 0.0 && amplitude <= 1.0))
        {
            throw std::invalid_argument("a tone's amplitude must lie between 0 and 1");
        }
        MicrophoneSignal signal;
        signal.frequency_ = frequency;
        signal.amplitude_ = amplitude;
        return signal;
    }

    MicrophoneSignal MicrophoneSignal::Recording(std::vector<std::int16_t> samples)
    {
        MicrophoneSignal signal;
        // Held shared and const, so copies of the signal share one sample vector.
        signal.recording_ = std::make_shared<const std::vector<std::int16_t>>(std::move(samples));
        return signal;
    }

    void MicrophoneSignal::Render(std::uint64_t position, std::span<std::int16_t> out) const
    {
        if (recording_ != nullptr)
        {
            const std::vector<std::int16_t>& samples = *recording_;
            std::size_t copied = 0;
            if (position < samples.size())
            {
                // Example: 100 samples, position 90, 16 wanted: 10 are copied and the fill below
                // zeroes the other 6; at position 100 or beyond nothing is copied and all is
                // silence.
                copied = static_cast<std::size_t>(std::min<std::uint64_t>(samples.size() - position, out.size()));
                std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(position), copied, out.begin());
            }
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(copied), out.end(), std::int16_t{0});
            return;
        }
        // A default-constructed signal lands here, as does a Tone with amplitude 0.
        if (amplitude_ == 0.0)
        {
            std::fill(out.begin(), out.end(), std::int16_t{0});
            return;
        }
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            // The phase in whole cycles, kept small so that it stays exact
            // however long the microphone runs.
            const double cycles = std::fmod(frequency_ * static_cast<double>(position + i), kSampleRate) / kSampleRate;
            // Example: 1000 Hz at position 12 gives 12000 mod 48000 / 48000 = 0.25 cycles,
            // sin(pi/2) = 1, so amplitude 1 yields 32767, which still fits an int16.
            const double value = amplitude_ * 32767.0 * std::sin(2.0 * std::numbers::pi * cycles);
            out[i] = static_cast<std::int16_t>(std::lround(value));
        }
    }

    std::vector<std::int16_t> DecodeForMicrophone(const std::filesystem::path& path)
    {
        // Asks miniaudio to convert whatever the file holds to mono s16 at 48 kHz, the
        // microphone's own format.
        const ma_decoder_config config = ma_decoder_config_init(ma_format_s16, 1, kSampleRate);
        ma_decoder decoder;
        if (ma_decoder_init_file(path.c_str(), &config, &decoder) != MA_SUCCESS)
        {
            throw std::runtime_error("cannot decode the microphone's recording " + path.string());
        }
        // Uninitialises the decoder on every way out of this function, the throws below included.
        const std::unique_ptr<ma_decoder, decltype(&ma_decoder_uninit)> open(&decoder, &ma_decoder_uninit);
        std::vector<std::int16_t> samples;
        std::int16_t chunk[4096];
        for (;;)
        {
            ma_uint64 read = 0;
            const ma_result result = ma_decoder_read_pcm_frames(&decoder, chunk, std::size(chunk), &read);
            // Frames read are kept before the result is checked, so a last partial chunk at the
            // end of the file is not lost.
            samples.insert(samples.end(), chunk, chunk + read);
            if (result == MA_AT_END || read == 0)
            {
                break;
            }
            if (result != MA_SUCCESS)
            {
                throw std::runtime_error("cannot decode the microphone's recording " + path.string());
            }
        }
        return samples;
    }
}
