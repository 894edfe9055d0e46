/*
 * Tests VoiceBot speech against an in-process VoiceServer, along with the tone and sample sources
 * and WAV loading. Session builds a server and a bot holding credentials the server issued for
 * player 30. A bot must Authenticate before it can speak; speech is sent as Opus frames, one per
 * 20 ms. WaitUntilSilent waits until the queued speech is sent, and Spoken returns what went out.
 * Decode, Frequency and Rms turn frames back into samples and measure them. Wav and Write build
 * 16-bit PCM files for LoadWav.
 */
#include "RawPeer.h"

#include "Support/TempDir.h"
#include "Tools/VoiceServer/SoundSource.h"
#include "Tools/VoiceServer/VoiceBot.h"
#include "Tools/VoiceServer/VoiceServer.h"

#include <gtest/gtest.h>
#include <opus.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>

namespace
{
    using namespace std::chrono_literals;
    using namespace voice::reference;

    // Opus frames back to 48 kHz mono samples, as a listener decodes them.
    std::vector<std::int16_t> Decode(const std::vector<SpokenFrame>& frames)
    {
        // Decodes at 48000 Hz mono, the rate every spoken frame must decode at. Each frame must
        // yield kFrameSamples samples.
        int error = 0;
        OpusDecoder* decoder = opus_decoder_create(48000, 1, &error);
        EXPECT_EQ(error, OPUS_OK);
        std::vector<std::int16_t> samples;
        for (const SpokenFrame& frame : frames)
        {
            std::int16_t pcm[kFrameSamples];
            const int got = opus_decode(decoder, frame.frame.data(), static_cast<opus_int32>(frame.frame.size()), pcm,
                                        kFrameSamples, 0);
            EXPECT_EQ(got, static_cast<int>(kFrameSamples));
            // A failed decode returns a negative count; max with 0 makes it add no samples.
            samples.insert(samples.end(), pcm, pcm + std::max(got, 0));
        }
        opus_decoder_destroy(decoder);
        return samples;
    }

    // The frequency of a tone from its sign changes: two per period.
    double Frequency(std::span<const std::int16_t> samples, double rate)
    {
        // Zero counts as positive. For example, a 1000 Hz tone over 0.5 s crosses about 1000
        // times, and 1000 / 2 / 0.5 gives 1000 Hz.
        std::size_t crossings = 0;
        for (std::size_t i = 1; i < samples.size(); ++i)
        {
            if ((samples[i - 1] < 0) != (samples[i] < 0))
            {
                ++crossings;
            }
        }
        return crossings / 2.0 / (static_cast<double>(samples.size()) / rate);
    }

    double Rms(std::span<const std::int16_t> samples)
    {
        double sum = 0;
        for (const std::int16_t sample : samples)
        {
            // The expectations compare this with peak / √2, the RMS of a sine wave.
            sum += static_cast<double>(sample) * sample;
        }
        return std::sqrt(sum / static_cast<double>(samples.size()));
    }

    struct Session
    {
        // Declared before bot, so the server exists when bot's initializer reads its port and
        // issues the session.
        VoiceServer server{{}};
        VoiceBot bot;

        Session() : bot(Options(server)) {}

        static VoiceBot::Options Options(VoiceServer& server)
        {
            return {.server = {0x7F000001, server.Port()}, .playerId = 30, .credentials = server.IssueSession(30)};
        }
    };

    TEST(VoiceBot, SpeaksAToneAsOpusFramesEvery20Milliseconds)
    {
        Session session;
        VoiceBot& bot = session.bot;
        // Speaking before authentication must return false.
        EXPECT_FALSE(bot.SpeakTone(1000.0, 0.5, 100ms)); // not authenticated yet
        ASSERT_EQ(bot.Authenticate(kPatience), std::uint8_t{0});

        // Taken before SpeakTone so the measured time covers the whole speech.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(bot.SpeakTone(1000.0, 0.5, 300ms));
        ASSERT_TRUE(bot.WaitUntilSilent(kPatience));
        // Fifteen frames: the first at once, the last 14 frames of real time later.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 280ms);
        // Waits for the server to count all 15 voice datagrams, not just for the bot to send them.
        ASSERT_TRUE(session.server.WaitUntil([](const ServerStatistics& s) { return s.voiceReceived == 15; },
                                             kPatience));

        const std::vector<SpokenFrame> spoken = bot.Spoken();
        ASSERT_EQ(spoken.size(), 15u);
        // Frame numbers start at 0 and rise by one with no gaps.
        for (std::uint32_t i = 0; i < spoken.size(); ++i)
        {
            EXPECT_EQ(spoken[i].frameNumber, i);
            EXPECT_GT(spoken[i].frame.size(), 0u);
            EXPECT_LE(spoken[i].frame.size(), voice::kMaxOpusFrameSize);
        }
        const std::vector<std::int16_t> samples = Decode(spoken);
        // Past the codec's start-up.
        const std::span<const std::int16_t> steady(samples.begin() + 3 * kFrameSamples, samples.end());
        EXPECT_NEAR(Frequency(steady, kSampleRate), 1000.0, 30.0);
        // Expects about 0.5 × 32767 / √2 ≈ 11585, within 20 %.
        EXPECT_NEAR(Rms(steady), 0.5 * 32767 / std::numbers::sqrt2, 0.2 * 0.5 * 32767 / std::numbers::sqrt2);
    }

    TEST(VoiceBot, FrameNumbersRunOnAcrossSpeechesAndDurationsRoundUpToFrames)
    {
        Session session;
        VoiceBot& bot = session.bot;
        ASSERT_EQ(bot.Authenticate(kPatience), std::uint8_t{0});
        // Durations round up to whole 20 ms frames: 30 ms gives 2, 2000 samples (960 per frame)
        // gives 3, 960 gives 1, 41 ms gives 3, and 0 ms gives none. That is 9 in all.
        ASSERT_TRUE(bot.SpeakTone(300.0, 0.2, 30ms));                           // 2 frames
        ASSERT_TRUE(bot.SpeakSamples(std::vector<std::int16_t>(2000, 100)));    // 3 frames: 2000 samples
        ASSERT_TRUE(bot.SpeakSamples(std::vector<std::int16_t>(960, 100)));     // 1 frame
        ASSERT_TRUE(bot.SpeakSamples(std::vector<std::int16_t>(10, 100), 41ms)); // 3 frames, silence after
        ASSERT_TRUE(bot.SpeakTone(300.0, 0.2, 0ms));                            // nothing
        ASSERT_TRUE(bot.WaitUntilSilent(kPatience));

        const std::vector<SpokenFrame> spoken = bot.Spoken();
        ASSERT_EQ(spoken.size(), 9u);
        for (std::uint32_t i = 0; i < spoken.size(); ++i)
        {
            EXPECT_EQ(spoken[i].frameNumber, i);
        }
        // The bot's own sent count must agree with the recorded frames.
        EXPECT_EQ(bot.Statistics().voiceSent, 9u);
    }

    TEST(SoundSources, ToneRefusesImpossibleValuesAndSamplesEndInSilence)
    {
        struct Case
        {
            double frequency;
            double amplitude;
        };
        // Refused values: frequencies of 0, negative or 24000 Hz (half of 48000), amplitudes below
        // 0 or above 1, and NaN for either.
        for (const Case c : {Case{0, 0.5}, Case{-5, 0.5}, Case{24000, 0.5}, Case{440, -0.1}, Case{440, 1.01},
                             Case{std::nan(""), 0.5}, Case{440, std::nan("")}})
        {
            EXPECT_THROW(ToneSource(c.frequency, c.amplitude), std::invalid_argument)
                << c.frequency << " Hz at " << c.amplitude;
        }

        // At a quarter of the sample rate, each sample advances a quarter period. Sample 1 must
        // reach full scale and sample 3 its negative.
        ToneSource full(12000.0, 1.0); // a quarter of the sample rate: 0, peak, 0, -peak
        std::int16_t tone[4];
        full.Read(tone);
        EXPECT_EQ(tone[0], 0);
        EXPECT_EQ(tone[1], 32767);
        EXPECT_EQ(tone[3], -32767);

        // Once its three samples are read, the source yields zeros.
        SampleSource source({1, 2, 3});
        std::int16_t first[2];
        std::int16_t second[3];
        source.Read(first);
        source.Read(second);
        EXPECT_EQ(std::vector<std::int16_t>(first, first + 2), (std::vector<std::int16_t>{1, 2}));
        EXPECT_EQ(std::vector<std::int16_t>(second, second + 3), (std::vector<std::int16_t>{3, 0, 0}));
    }

    // ---- WAV files ---------------------------------------------------------

    void PutLE(std::string& out, std::uint32_t value, int bytes)
    {
        // Writes the lowest byte first; the char cast keeps bits 8i to 8i+7 of the shifted value.
        for (int i = 0; i < bytes; ++i)
        {
            out += static_cast<char>(value >> (8 * i));
        }
    }

    // A canonical 16-bit PCM WAV file.
    std::string Wav(std::uint16_t channels, std::uint32_t rate, const std::vector<std::int16_t>& interleaved)
    {
        std::string data;
        for (const std::int16_t sample : interleaved)
        {
            // The cast to uint16 keeps a negative sample's two's-complement bits.
            PutLE(data, static_cast<std::uint16_t>(sample), 2);
        }
        std::string file = "RIFF";
        // 36 counts "WAVE" (4 bytes), the fmt chunk with its header (8 + 16) and the data chunk
        // header (8).
        PutLE(file, static_cast<std::uint32_t>(36 + data.size()), 4);
        file += "WAVEfmt ";
        PutLE(file, 16, 4);
        PutLE(file, 1, 2); // PCM
        PutLE(file, channels, 2);
        PutLE(file, rate, 4);
        // Byte rate, then block align (bytes per frame across all channels), then 16 bits per
        // sample.
        PutLE(file, rate * channels * 2, 4);
        PutLE(file, channels * 2, 2);
        PutLE(file, 16, 2);
        file += "data";
        PutLE(file, static_cast<std::uint32_t>(data.size()), 4);
        return file + data;
    }

    std::filesystem::path Write(const TempDir& dir, const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = dir.Path() / name;
        // Binary mode writes the bytes unchanged. The temporary stream closes at the end of the
        // statement, so the file is complete on return.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    TEST(LoadWav, TurnsEveryLayoutIntoMono48kHz)
    {
        struct Case
        {
            std::uint16_t channels;
            std::uint32_t rate;
            double rightChannel; // the right channel's share of the left one's level
            double level;        // the mono result's, as a share of the left channel's
        };
        // Stereo at 44100 Hz with equal channels keeps the full level. Stereo with a silent right
        // channel gives half, so the channels are averaged into mono. The 16000 Hz mono case
        // checks that a different rate still becomes 48 kHz.
        const Case cases[] = {
            {1, 48000, 0, 1.0},
            {2, 44100, 1.0, 1.0},
            {1, 16000, 0, 1.0},
            {2, 48000, 0.0, 0.5},
        };
        const TempDir dir;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz");
            constexpr double kHz = 500.0;
            constexpr double kSeconds = 0.5;
            constexpr double kPeak = 16000.0;
            std::vector<std::int16_t> interleaved;
            // Frames per channel; for example, 44100 × 0.5 gives 22050.
            const auto frames = static_cast<std::size_t>(c.rate * kSeconds);
            for (std::size_t i = 0; i < frames; ++i)
            {
                const double value = kPeak * std::sin(2 * std::numbers::pi * kHz * i / c.rate);
                interleaved.push_back(static_cast<std::int16_t>(std::lround(value)));
                if (c.channels == 2)
                {
                    interleaved.push_back(static_cast<std::int16_t>(std::lround(value * c.rightChannel)));
                }
            }
            const std::vector<std::int16_t> samples = LoadWav(Write(dir, "tone.wav", Wav(c.channels, c.rate, interleaved)));
            // Whatever the input rate, half a second must become about 24000 samples, within 1 %.
            EXPECT_NEAR(static_cast<double>(samples.size()), kSeconds * kSampleRate, 0.01 * kSeconds * kSampleRate);
            // Measures only the middle, leaving 2400 samples (50 ms) out at each end.
            const std::span<const std::int16_t> middle(samples.begin() + 2400, samples.end() - 2400);
            EXPECT_NEAR(Frequency(middle, kSampleRate), kHz, 0.02 * kHz);
            // The tolerance is 5 % of the expected level's peak.
            EXPECT_NEAR(Rms(middle), c.level * kPeak / std::numbers::sqrt2, 0.05 * c.level * kPeak);
        }
    }

    TEST(LoadWav, RefusesWhatItCannotReadNamingTheFile)
    {
        const TempDir dir;
        struct Case
        {
            const char* name;
            std::string bytes;
            bool create;
        };
        // Cases: a missing file, plain text, a WAV with no samples, and a header cut to 30 bytes.
        // That cut stops 10 bytes into the fmt chunk's fields, before the data chunk.
        const Case cases[] = {
            {"missing.wav", "", false},
            {"text.wav", "this is no audio at all, only words that go on for a while", true},
            {"empty.wav", Wav(1, 48000, {}), true},
            {"cut.wav", Wav(1, 48000, std::vector<std::int16_t>(100, 1)).substr(0, 30), true},
        };
        for (const Case& c : cases)
        {
            // The missing case is given a path but no file.
            const std::filesystem::path path =
                c.create ? Write(dir, c.name, c.bytes) : dir.Path() / c.name;
            try
            {
                LoadWav(path);
                ADD_FAILURE() << c.name << " was read";
            }
            catch (const std::runtime_error& error)
            {
                // The error message must name the path. No throw is reported by ADD_FAILURE, and
                // any other exception type escapes and fails the test.
                EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
            }
        }
    }

    TEST(VoiceBot, SpeaksAWavFileForItsLength)
    {
        const TempDir dir;
        std::vector<std::int16_t> samples;
        // 22050 / 5 = 4410 samples is 200 ms. At 48 kHz that becomes 9600 samples, or the 10
        // frames expected below.
        for (std::size_t i = 0; i < 22050 / 5; ++i) // 200 ms at 22050 Hz
        {
            samples.push_back(static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * 800 * i / 22050.0))));
        }
        const std::filesystem::path path = Write(dir, "voice.wav", Wav(1, 22050, samples));
        Session session;
        ASSERT_EQ(session.bot.Authenticate(kPatience), std::uint8_t{0});
        ASSERT_TRUE(session.bot.SpeakWav(path));
        ASSERT_TRUE(session.bot.WaitUntilSilent(kPatience));
        const std::vector<SpokenFrame> spoken = session.bot.Spoken();
        ASSERT_EQ(spoken.size(), 10u);
        const std::vector<std::int16_t> decoded = Decode(spoken);
        // Leaves out the first 3 frames and the last one before measuring the pitch.
        const std::span<const std::int16_t> steady(decoded.begin() + 3 * kFrameSamples, decoded.end() - kFrameSamples);
        EXPECT_NEAR(Frequency(steady, kSampleRate), 800.0, 30.0);

        // A missing file makes SpeakWav throw runtime_error.
        EXPECT_THROW(session.bot.SpeakWav(dir.Path() / "none.wav"), std::runtime_error);
    }
}
