/*
 * Reads 16-bit PCM WAV files into interleaved samples and measures them. Parse walks the RIFF
 * chunks, takes channels and rate from "fmt " and returns once it has copied the data chunk.
 * Channel picks one channel's frames out of the interleaved samples, Rms gives the level against
 * full scale, and DominantFrequency finds the strongest tone with a windowed, zero-padded FFT and
 * a parabola through the log magnitudes around the peak.
 */
#include "Support/WavAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wav_analysis
{
    namespace
    {
        // Little-endian, as RIFF stores numbers: bytes 0x34 0x12 give 0x1234. The caller makes
        // sure the bytes at at and at + 1 exist.
        std::uint16_t Get16(std::span<const std::uint8_t> bytes, std::size_t at)
        {
            return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
        }

        std::uint32_t Get32(std::span<const std::uint8_t> bytes, std::size_t at)
        {
            return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
                   static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
        }

        bool IdIs(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view id)
        {
            // Only id's length is compared; the caller makes sure that many bytes follow at.
            return std::equal(id.begin(), id.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }

        [[noreturn]] void Fail(const std::string& why)
        {
            // Every parse error carries this prefix, so a test can match on it.
            throw std::runtime_error("not a 16-bit PCM WAV file: " + why);
        }

        // In-place iterative radix-2 FFT; the size is a power of two.
        void Fft(std::vector<std::complex<double>>& data)
        {
            const std::size_t n = data.size();
            // Puts the data in bit-reversed index order: j is i with its bits reversed, kept by
            // adding one from the top bit down. With n = 8, index 1 (001) swaps with 4 (100) and 3
            // (011) with 6 (110); i < j swaps each pair once.
            for (std::size_t i = 1, j = 0; i < n; ++i)
            {
                std::size_t bit = n >> 1;
                for (; j & bit; bit >>= 1)
                {
                    j ^= bit;
                }
                j ^= bit;
                if (i < j)
                {
                    std::swap(data[i], data[j]);
                }
            }
            // Butterfly stages of doubling length; w steps through the roots of unity with the
            // negative exponent of a forward transform, and nothing is scaled by 1/n.
            for (std::size_t length = 2; length <= n; length <<= 1)
            {
                const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
                const std::complex<double> step(std::cos(angle), std::sin(angle));
                for (std::size_t start = 0; start < n; start += length)
                {
                    std::complex<double> w(1.0, 0.0);
                    for (std::size_t k = 0; k < length / 2; ++k)
                    {
                        const std::complex<double> even = data[start + k];
                        const std::complex<double> odd = data[start + k + length / 2] * w;
                        data[start + k] = even + odd;
                        data[start + k + length / 2] = even - odd;
                        w *= step;
                    }
                }
            }
        }
    }

    std::vector<std::int16_t> Wav::Channel(std::uint16_t channel, std::size_t firstFrame, std::size_t frames) const
    {
        if (channel >= channels)
        {
            throw std::out_of_range("the file has " + std::to_string(channels) + " channels");
        }
        const std::size_t total = Frames();
        const std::size_t first = std::min(firstFrame, total);
        // first is clamped, so total - first cannot wrap: a firstFrame past the end gives an empty
        // vector, and with 100 frames, firstFrame 90 and frames 20 the count is cut to 10.
        const std::size_t count = std::min(frames, total - first);
        std::vector<std::int16_t> out(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            // Frame f of channel c is at f * channels + c in the interleaved samples.
            out[i] = samples[(first + i) * channels + channel];
        }
        return out;
    }

    Wav Parse(std::span<const std::uint8_t> bytes)
    {
        if (bytes.size() < 12 || !IdIs(bytes, 0, "RIFF") || !IdIs(bytes, 8, "WAVE"))
        {
            Fail("no RIFF/WAVE header");
        }
        // The RIFF size counts bytes after its 8-byte header; 64 bits keep the sum from wrapping
        // near 4 GiB. Under 12 cannot hold "WAVE", and bytes past the end are counted as trailing,
        // not parsed.
        const std::uint64_t riffEnd = 8ull + Get32(bytes, 4);
        if (riffEnd > bytes.size() || riffEnd < 12)
        {
            Fail("the RIFF size " + std::to_string(Get32(bytes, 4)) + " does not fit the file's " +
                 std::to_string(bytes.size()) + " bytes");
        }
        const std::span<const std::uint8_t> riff = bytes.first(static_cast<std::size_t>(riffEnd));
        Wav wav;
        wav.trailingBytes = bytes.size() - riff.size();
        bool haveFormat = false;
        std::size_t at = 12;
        while (at + 8 <= riff.size())
        {
            const std::uint32_t size = Get32(riff, at + 4);
            const std::size_t body = at + 8;
            // Compared against the room left rather than as body + size, so the sum cannot wrap.
            if (size > riff.size() - body)
            {
                Fail("a chunk runs past the end of the RIFF chunk");
            }
            if (IdIs(riff, at, "fmt "))
            {
                if (size < 16)
                {
                    Fail("the format chunk is short");
                }
                // Format body offsets: tag at 0, channels at 2, rate at 4, bits per sample at 14.
                // Tag 1 is plain PCM and 0xFFFE the extensible format.
                const std::uint16_t tag = Get16(riff, body);
                wav.channels = Get16(riff, body + 2);
                wav.sampleRate = Get32(riff, body + 4);
                const std::uint16_t bits = Get16(riff, body + 14);
                if ((tag != 1 && tag != 0xFFFE) || bits != 16 || wav.channels == 0)
                {
                    Fail("format " + std::to_string(tag) + ", " + std::to_string(bits) + " bits, " +
                         std::to_string(wav.channels) + " channels");
                }
                haveFormat = true;
            }
            else if (IdIs(riff, at, "data"))
            {
                if (!haveFormat)
                {
                    Fail("the data chunk comes before the format chunk");
                }
                // A frame is 2 bytes per channel: stereo data of 10 bytes fails, while 12 bytes
                // give 6 samples in 3 frames.
                if (size % (2u * wav.channels) != 0)
                {
                    Fail("the data chunk does not hold whole frames");
                }
                wav.samples.resize(size / 2);
                for (std::size_t i = 0; i < wav.samples.size(); ++i)
                {
                    wav.samples[i] = static_cast<std::int16_t>(Get16(riff, body + 2 * i));
                }
                // Chunks after the first data chunk are never read.
                return wav;
            }
            // Chunks are padded to an even length, so an odd size skips one byte more; the loop
            // ends once fewer than 8 bytes remain for a header.
            at = body + size + (size & 1);
        }
        Fail("no data chunk");
    }

    Wav Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            throw std::runtime_error("cannot open " + path.string());
        }
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return Parse(bytes);
    }

    double Rms(std::span<const std::int16_t> samples)
    {
        if (samples.empty())
        {
            return 0.0;
        }
        double sum = 0.0;
        for (const std::int16_t s : samples)
        {
            sum += static_cast<double>(s) * s;
        }
        // Divided by 32768, so a square wave at -32768 gives exactly 1.0 and one at 32767 just
        // under it.
        return std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
    }

    double DominantFrequency(std::span<const std::int16_t> samples, std::uint32_t sampleRate)
    {
        const std::size_t n = samples.size();
        // The Hann divisor n - 1 also needs n above 1, which this limit ensures.
        if (n < 16)
        {
            throw std::invalid_argument("too few samples for a frequency");
        }
        // Subtracting the mean stops a constant offset from leaking through the window into the
        // lowest bins.
        double mean = 0.0;
        for (const std::int16_t s : samples)
        {
            mean += s;
        }
        mean /= static_cast<double>(n);

        // Zero padding to at least four times the length narrows the bins;
        // the interpolation does the rest.
        std::size_t size = 1;
        // The smallest power of two at least 4n: n = 1000 gives 4096.
        while (size < 4 * n)
        {
            size <<= 1;
        }
        std::vector<std::complex<double>> data(size);
        for (std::size_t i = 0; i < n; ++i)
        {
            // The Hann window goes from 0 at both ends to 1 in the middle to cut leakage; the
            // padded tail stays zero.
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (n - 1));
            data[i] = (samples[i] - mean) * hann;
        }
        Fft(data);

        std::size_t peak = 1;
        double peakMagnitude = 0.0;
        // Bins 1 to size / 2 - 1 only, skipping the constant term and the mirrored half; starting
        // peak at 1 keeps peak - 1 valid below.
        for (std::size_t k = 1; k < size / 2; ++k)
        {
            const double magnitude = std::abs(data[k]);
            if (magnitude > peakMagnitude)
            {
                peakMagnitude = magnitude;
                peak = k;
            }
        }
        // An all-zero spectrum, such as from a constant signal, gives 0 Hz.
        if (peakMagnitude == 0.0)
        {
            return 0.0;
        }
        double offset = 0.0;
        // The parabola needs a bin on each side; at the top bin the offset stays 0.
        if (peak + 1 < size / 2)
        {
            // A tiny floor keeps the logarithms finite beside an exact zero.
            const double a = std::log(std::abs(data[peak - 1]) + 1e-12);
            const double b = std::log(peakMagnitude + 1e-12);
            const double c = std::log(std::abs(data[peak + 1]) + 1e-12);
            const double denominator = a - 2.0 * b + c;
            // Only a true maximum gives a negative denominator; a flat or rising triple keeps the
            // bin centre. Equal neighbours, a = c, give offset 0.
            if (denominator < 0.0)
            {
                offset = 0.5 * (a - c) / denominator;
            }
        }
        // Bin k stands for k * rate / size Hz: at 48000 Hz with size 4096, peak 85 and offset 0.3
        // give 85.3 * 48000 / 4096, about 999.6 Hz.
        return (static_cast<double>(peak) + offset) * sampleRate / static_cast<double>(size);
    }
}
