/*
 * Tests that WavRecorder writes a WAV file with a 44-byte header whose RIFF and data sizes are
 * rewritten after every append, and that a path in a missing directory makes the constructor
 * throw. The same file tests the wav_analysis helpers. Parse must reject files damaged in their
 * header or length. DominantFrequency must place a tone between FFT bins and return 0 on silence.
 * Rms must report a fraction of full scale.
 */
#include "Host/Sim/Audio/WavRecorder.h"
#include "Support/TempDir.h"
#include "Support/WavAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace
{
    using host::sim::audio::WavRecorder;

    // Reads the whole file through stream-buffer iterators. The test calls it afresh after each
    // append, so it sees what is on disk at that moment.
    std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Little-endian 32-bit read: bytes 2C 00 00 00 give 44. The top byte is widened to uint32
    // before its shift, so bit 31 lands in an unsigned value rather than an int.
    std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at)
    {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    }

    // After every append the header counts exactly what the file holds.
    TEST(WavRecorder, HeaderFollowsEveryAppend)
    {
        const TempDir dir;
        const auto file = dir.Path() / "out.wav";
        // Two channels at 48000 Hz, so a frame is two 16-bit samples and 4 bytes.
        WavRecorder recorder(file, 2, 48000);

        std::vector<std::int16_t> all;
        // The cases are an empty append (the header must still be valid with no data), one frame,
        // three frames including both int16 extremes, and three samples.
        const std::vector<std::vector<std::int16_t>> appends = {
            {}, {1, -1}, {100, 200, -300, 32767, -32768, 0}, {7, 8, 9}, // the last: one frame and a half
        };
        for (const auto& samples : appends)
        {
            recorder.Append(samples);
            // Keeps only whole frames, which the test expects the recorder to do: for {7, 8, 9}
            // this is 3 - 3 % 2 = 2, so 7 and 8 are kept and 9 is dropped.
            all.insert(all.end(), samples.begin(), samples.begin() + (samples.size() - samples.size() % 2));

            const std::vector<std::uint8_t> bytes = FileBytes(file);
            // 44 header bytes plus 2 per kept sample: after the second append, 44 + 2 * 2 = 48.
            EXPECT_EQ(bytes.size(), 44 + all.size() * 2);
            // The RIFF size at offset 4 counts everything after its own 8-byte chunk header.
            EXPECT_EQ(Get32(bytes, 4), bytes.size() - 8);
            EXPECT_EQ(Get32(bytes, 40), all.size() * 2);
            const wav_analysis::Wav wav = wav_analysis::Parse(bytes);
            EXPECT_EQ(wav.channels, 2);
            EXPECT_EQ(wav.sampleRate, 48000u);
            EXPECT_EQ(wav.samples, all);
            EXPECT_EQ(wav.trailingBytes, 0u);
        }
        // 2 + 6 + 2 = 10 samples are kept, which is 5 stereo frames.
        EXPECT_EQ(recorder.FramesWritten(), all.size() / 2);
    }

    TEST(WavRecorder, UnwritablePathThrows)
    {
        const TempDir dir;
        // The "missing" directory is never created, so the file cannot be opened.
        EXPECT_THROW(WavRecorder(dir.Path() / "missing" / "out.wav", 2, 48000), std::runtime_error);
    }

    // A file the reader must refuse, made by damaging a valid one.
    TEST(WavAnalysis, ParseRefusesDamagedFiles)
    {
        const TempDir dir;
        const auto file = dir.Path() / "good.wav";
        {
            // The recorder is confined to this block, so it is destroyed before the bytes are
            // read.
            WavRecorder recorder(file, 1, 8000);
            recorder.Append(std::vector<std::int16_t>{1, 2, 3, 4});
        }
        const std::vector<std::uint8_t> good = FileBytes(file);
        // This guard shows the undamaged file parses, so each throw below comes from its damage
        // alone.
        ASSERT_EQ(wav_analysis::Parse(good).samples, (std::vector<std::int16_t>{1, 2, 3, 4}));

        // Offsets follow the canonical 44-byte header: RIFF size at 4, audio format at 20, bits
        // per sample at 34, data size at 40. Resizing to 40 cuts into the data chunk's size field.
        const struct
        {
            const char* name;
            std::function<void(std::vector<std::uint8_t>&)> damage;
        } cases[] = {
            {"not RIFF", [](auto& b) { b[0] = 'X'; }},
            {"RIFF larger than the file", [](auto& b) { b[4] += 2; }},
            {"data larger than the RIFF chunk", [](auto& b) { b[40] += 2; }},
            {"8-bit samples", [](auto& b) { b[34] = 8; }},
            {"compressed", [](auto& b) { b[20] = 2; }},
            {"cut short", [](auto& b) { b.resize(40); }},
        };
        for (const auto& c : cases)
        {
            // Each case damages its own copy of the valid file, so the cases do not stack.
            std::vector<std::uint8_t> bytes = good;
            c.damage(bytes);
            // The case name is streamed so a failure says which damage went unnoticed.
            EXPECT_THROW(wav_analysis::Parse(bytes), std::runtime_error) << c.name;
        }
    }

    // The frequency finder places a tone to a small fraction of a hertz,
    // between the bins, beside a weaker second tone.
    TEST(WavAnalysis, DominantFrequencyFindsTheStrongestTone)
    {
        const struct
        {
            double frequency;
            std::uint32_t rate;
            double seconds;
            double weaker; // a second tone at a quarter of the amplitude; 0: none
        } cases[] = {
            {440.0, 48000, 1.0, 0.0},   {97.3, 48000, 1.0, 0.0},    {3001.7, 48000, 0.5, 1200.0},
            {1000.0, 44100, 0.5, 0.0},  {15123.4, 48000, 0.2, 0.0}, {250.0, 8000, 1.0, 3000.0},
        };
        for (const auto& c : cases)
        {
            // For example, 48000 * 0.2 gives 9600 samples and 44100 * 0.5 gives 22050.
            const std::size_t count = static_cast<std::size_t>(c.rate * c.seconds);
            std::vector<std::int16_t> samples(count);
            for (std::size_t n = 0; n < count; ++n)
            {
                const double t = static_cast<double>(n) / c.rate;
                // The peak is at most 12000 + 3000 = 15000, so the rounded sum always fits in
                // int16.
                double value = 12000.0 * std::sin(2.0 * std::numbers::pi * c.frequency * t + 0.3);
                if (c.weaker > 0.0)
                {
                    value += 3000.0 * std::sin(2.0 * std::numbers::pi * c.weaker * t);
                }
                samples[n] = static_cast<std::int16_t>(std::lround(value));
            }
            // The 0.1 Hz tolerance is far below the bin width of rate / count, for example 48000 /
            // 24000 = 2 Hz for half a second.
            EXPECT_NEAR(wav_analysis::DominantFrequency(samples, c.rate), c.frequency, 0.1) << c.frequency;
        }
        // Silence must give exactly 0.0.
        EXPECT_EQ(wav_analysis::DominantFrequency(std::vector<std::int16_t>(1000, 0), 48000), 0.0);
    }

    TEST(WavAnalysis, RmsIsAFractionOfFullScale)
    {
        // An empty input gives 0 rather than a division by zero.
        EXPECT_DOUBLE_EQ(wav_analysis::Rms(std::vector<std::int16_t>{}), 0.0);
        // Every sample has magnitude 16384, which is half of 32768.
        EXPECT_DOUBLE_EQ(wav_analysis::Rms(std::vector<std::int16_t>{-16384, 16384, -16384, 16384}), 0.5);
        // sqrt((3^2 + 4^2) / 2) = 3.5355 of 32768.
        EXPECT_NEAR(wav_analysis::Rms(std::vector<std::int16_t>{3, 4}) * 32768.0, 3.5355, 1e-4);
    }
}
