/*
 * Checks the simulated sound card behind host::audio::DeviceContext by opening real miniaudio
 * capture and playback devices on it and comparing what they receive, or what the card records to
 * a WAV, with what the set-up asked for. Each test builds an AudioSetup (a tone, a WAV to play, a
 * recording path or fault flags), hands it to audio_devices::Configure, then drives devices whose
 * callbacks copy samples into mutex-guarded buffers, because miniaudio calls them on its own
 * thread. The fixture resets the simulation before and after each test, and a Configure made after
 * a device has used the run's context is expected to throw until the next Reset. Signals are
 * judged with wav_analysis: dominant frequency, RMS and a parsed WAV.
 */
#include "Host/Public/AudioDevices.h"
#include "Host/Sim/Scenario/Runner.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/SimAudioDevices.h"
#include "Support/TempDir.h"
#include "Support/WavAnalysis.h"

#include <miniaudio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
    namespace audio_devices = host::sim::audio_devices;
    using namespace std::chrono_literals;
    using SteadyClock = std::chrono::steady_clock;

    // The card's rate, which ToneSample and the sample counts below rely on: 10 ms is 480 frames
    // and one second is 48000.
    constexpr std::uint32_t kRate = 48000;

    // Set-up whose microphone plays a sine of `frequency` Hz at `amplitude` times full scale, as
    // ToneSample computes it.
    audio_devices::AudioSetup ToneSetup(double frequency, double amplitude)
    {
        audio_devices::AudioSetup setup;
        setup.capture = audio_devices::Tone{frequency, amplitude};
        return setup;
    }

    // Set-up whose microphone plays the WAV at `path`; CapturePlaysAFileOnceThenSilence shows it
    // plays once and then goes silent.
    audio_devices::AudioSetup FileSetup(const std::filesystem::path& path)
    {
        audio_devices::AudioSetup setup;
        setup.capture = audio_devices::WavFile{path};
        return setup;
    }

    // Set-up that records what playback devices send into a WAV at `path`; the capture side is
    // left as the default set-up has it.
    audio_devices::AudioSetup RecordingSetup(const std::filesystem::path& path)
    {
        audio_devices::AudioSetup setup;
        setup.playbackWav = path;
        return setup;
    }

    // A set-up with one of its flags raised.
    audio_devices::AudioSetup Faulty(bool audio_devices::AudioSetup::*flag)
    {
        audio_devices::AudioSetup setup;
        // `flag` is a pointer to a bool member, so this one helper can raise any of the fault
        // flags used in FaultsFailTheirDeviceAndSpareTheOther.
        setup.*flag = true;
        return setup;
    }

    // Every test starts and ends without a sound card.
    class SimAudioDevices : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Clears whatever a previous test configured, so Configure is accepted again.
            audio_devices::Reset();
        }

        void TearDown() override
        {
            // Also runs after a test that failed midway, so its set-up does not leak into the next
            // test.
            audio_devices::Reset();
        }
    };

    // The first channel of what a capture device delivered, as 16-bit samples.
    struct Captured
    {
        // Held by OnCapture on miniaudio's thread and by the test thread when it reads `samples`.
        std::mutex mutex;
        std::vector<std::int16_t> samples;
    };

    // Keeps only channel 0 of each interleaved frame (index i * channels). For f32 input it clamps
    // to [-1, 1], scales by 32767 and rounds: 0.5 becomes lround(16383.5) = 16384, and 1.2 is
    // clamped to 32767. Any other format is read as s16.
    void OnCapture(ma_device* device, void*, const void* input, ma_uint32 frames)
    {
        auto& captured = *static_cast<Captured*>(device->pUserData);
        const ma_uint32 channels = device->capture.channels;
        std::lock_guard lock(captured.mutex);
        for (ma_uint32 i = 0; i < frames; ++i)
        {
            if (device->capture.format == ma_format_f32)
            {
                const float value = static_cast<const float*>(input)[i * channels];
                captured.samples.push_back(
                    static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f)));
            }
            else
            {
                captured.samples.push_back(static_cast<const std::int16_t*>(input)[i * channels]);
            }
        }
    }

    // The defaults are the card's own format (s16, mono, 48 kHz), which the sample-exact test
    // needs. The 10 ms period is the length that LeadingSilence assumes.
    ma_device_config CaptureConfig(Captured& captured, ma_format format = ma_format_s16, ma_uint32 channels = 1,
                                   ma_uint32 rate = kRate)
    {
        ma_device_config config = ma_device_config_init(ma_device_type_capture);
        config.capture.format = format;
        config.capture.channels = channels;
        config.sampleRate = rate;
        config.periodSizeInMilliseconds = 10;
        config.dataCallback = &OnCapture;
        config.pUserData = &captured;
        return config;
    }

    // miniaudio's buffer for a capture device's callback starts full of
    // silence: the first period (10 ms) a device hands on is silence, the
    // microphone's signal follows.
    std::size_t LeadingSilence(ma_uint32 rate)
    {
        // Frames in 10 ms: 480 at 48000, 441 at 44100.
        return rate / 100;
    }

    // What one Capture call collected, with the wall-clock time it took, for the real-time bounds.
    struct CaptureRun
    {
        std::vector<std::int16_t> samples;
        // From ma_device_start to ma_device_stop.
        double seconds = 0.0;
    };

    // Opens a capture device in the card's context, runs it for `duration`,
    // and closes it.
    CaptureRun Capture(std::chrono::milliseconds duration, ma_format format = ma_format_s16, ma_uint32 channels = 1,
                       ma_uint32 rate = kRate)
    {
        Captured captured;
        ma_device_config config = CaptureConfig(captured, format, channels, rate);
        ma_device device;
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_EQ(ma_device_init(host::audio::DeviceContext(), &config, &device), MA_SUCCESS);
        // The clock starts just before ma_device_start, so `seconds` covers the whole time the
        // device could deliver frames.
        const auto start = SteadyClock::now();
        EXPECT_EQ(ma_device_start(&device), MA_SUCCESS);
        std::this_thread::sleep_for(duration);
        EXPECT_EQ(ma_device_stop(&device), MA_SUCCESS);
        const std::chrono::duration<double> elapsed = SteadyClock::now() - start;
        // The device is stopped and uninitialised before the copy, so no callback is still
        // appending while the samples are copied.
        ma_device_uninit(&device);
        std::lock_guard lock(captured.mutex);
        return {captured.samples, elapsed.count()};
    }

    // The microphone's tone, sample n: amplitude * 32767 * sin(2 pi f n / 48000), rounded.
    std::int16_t ToneSample(double frequency, double amplitude, std::uint64_t n)
    {
        // With frequency 12000 and amplitude 0.5, n = 1 gives sin(pi / 2) = 1 and lround(16383.5)
        // = 16384. n counts from the first non-silent sample a device gets.
        return static_cast<std::int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * frequency * n / kRate)));
    }

    TEST_F(SimAudioDevices, CaptureDeliversTheToneExactlyInRealTime)
    {
        audio_devices::Configure(ToneSetup(440.0, 0.5));
        const CaptureRun run = Capture(1500ms);

        // Paced by the card's clock: never ahead of real time (one period of
        // slack), and not far behind it.
        const double frames = static_cast<double>(run.samples.size());
        // For a 1.5 s run, at most 72000 + 480 = 72480 samples and at least 36000.
        EXPECT_LE(frames, run.seconds * kRate + 480);
        EXPECT_GE(frames, run.seconds * kRate / 2);
        const std::size_t lead = LeadingSilence(kRate);
        // Enough for the 480 silent samples plus the full second taken at `second` below.
        ASSERT_GE(run.samples.size(), lead + 48000);

        // Asked in the card's own format, the device gets the tone sample for
        // sample, without a seam between the periods.
        const auto silent = [](std::int16_t s) { return s == 0; };
        EXPECT_TRUE(std::all_of(run.samples.begin(), run.samples.begin() + static_cast<std::ptrdiff_t>(lead), silent));
        std::size_t mismatches = 0;
        // Sample n after the lead must equal ToneSample(n). A dropped, repeated or reordered
        // period would shift the phase and show up as mismatches.
        for (std::size_t n = 0; lead + n < run.samples.size(); ++n)
        {
            mismatches += run.samples[lead + n] != ToneSample(440.0, 0.5, n);
        }
        EXPECT_EQ(mismatches, 0u);

        // Exactly one second, starting at the first non-silent sample.
        const std::span<const std::int16_t> second(run.samples.data() + lead, 48000);
        EXPECT_NEAR(wav_analysis::DominantFrequency(second, kRate), 440.0, 0.5);
        // A sine at half scale: 0.5 * sqrt(1/2) = 0.35355.
        EXPECT_NEAR(wav_analysis::Rms(second), 0.35355, 0.001);
    }

    // A device that asks for another format gets the tone converted: the same
    // frequency at its own rate.
    TEST_F(SimAudioDevices, CaptureConvertsToTheFormatTheDeviceAsksFor)
    {
        audio_devices::Configure(ToneSetup(1000.0, 0.8));
        // Stereo f32 at 44.1 kHz. OnCapture keeps the left channel and converts it back to int16
        // for the analysis.
        const CaptureRun run = Capture(700ms, ma_format_f32, 2, 44100);
        // 22050 samples is half a second at 44100.
        ASSERT_GE(run.samples.size(), 22050u);
        // Skips the first 2205 samples (50 ms), which covers the 441 silent ones, and analyses the
        // next 19845.
        const std::span<const std::int16_t> half(run.samples.data() + 2205, 22050 - 2205);
        EXPECT_NEAR(wav_analysis::DominantFrequency(half, 44100), 1000.0, 1.0);
        // 0.8 * sqrt(2) / 2 is about 0.5657. The tolerances are wider than in the exact test
        // because the signal is converted.
        EXPECT_NEAR(wav_analysis::Rms(half), 0.8 * std::numbers::sqrt2 / 2, 0.02);
    }

    // A WAV file at another rate and channel count is converted to the
    // microphone's format, played once, then silence.
    TEST_F(SimAudioDevices, CapturePlaysAFileOnceThenSilence)
    {
        const TempDir dir;
        const auto file = dir.Path() / "voice.wav";
        {
            // 0.3 s of 660 Hz at 44.1 kHz, stereo.
            const ma_encoder_config config = ma_encoder_config_init(ma_encoding_format_wav, ma_format_s16, 2, 44100);
            ma_encoder encoder;
            ASSERT_EQ(ma_encoder_init_file(file.c_str(), &config, &encoder), MA_SUCCESS);
            std::vector<std::int16_t> frames;
            // 13230 frames is 0.3 s at 44100. Each sample is pushed twice, left and right, so
            // `frames` holds 26460 values. The peak of 16000 is about 0.49 of full scale.
            for (int n = 0; n < 13230; ++n)
            {
                const auto s = static_cast<std::int16_t>(
                    std::lround(16000.0 * std::sin(2.0 * std::numbers::pi * 660.0 * n / 44100)));
                frames.push_back(s);
                frames.push_back(s);
            }
            ma_uint64 written = 0;
            ASSERT_EQ(ma_encoder_write_pcm_frames(&encoder, frames.data(), 13230, &written), MA_SUCCESS);
            // Closes the encoder, so the file is finished before Configure opens it.
            ma_encoder_uninit(&encoder);
        }
        audio_devices::Configure(FileSetup(file));
        const CaptureRun run = Capture(600ms);
        // 24000 samples is half a second at 48 kHz.
        ASSERT_GE(run.samples.size(), 24000u);

        // Starts at 960 (20 ms), past the 480 silent samples, and takes 12000 (0.25 s). It ends at
        // 12960, well before 480 + 14400 = 14880, where the file runs out.
        const std::span<const std::int16_t> voice(run.samples.data() + 960, 12000);
        EXPECT_NEAR(wav_analysis::DominantFrequency(voice, kRate), 660.0, 1.0);
        // A sine with a peak of 16000 has an RMS of about 16000 / 32767 * 0.707, or 0.345.
        EXPECT_GT(wav_analysis::Rms(voice), 0.3);
        // 0.3 s at 48 kHz is 14400 samples: after them, silence.
        const auto tail = std::span<const std::int16_t>(run.samples).subspan(LeadingSilence(kRate) + 14400 + 480);
        // The tail starts at 480 + 14400 + 480 = 15360. The last 480 allows one period of slack.
        EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](std::int16_t s) { return s == 0; }));
    }

    // What a playback callback writes, frame after frame.
    struct Ramp
    {
        std::mutex mutex;
        // Index of the next frame OnPlayback will write. The mutex guards it because the test
        // reads it after the device is gone.
        std::uint32_t next = 0;
        // Both channels' values of frame k.
        static std::int16_t Left(std::uint32_t k)
        {
            // Left runs from -30000 to 29999 and right steps by 7 per frame, so the channels
            // differ. A swapped channel or a shifted frame therefore gives a mismatch.
            return static_cast<std::int16_t>(static_cast<int>(k % 60000) - 30000);
        }
        static std::int16_t Right(std::uint32_t k)
        {
            return static_cast<std::int16_t>(static_cast<int>((k * 7) % 50000) - 25000);
        }
    };

    // Writes interleaved s16 stereo, the format PlaybackConfig asks for. `next` keeps counting
    // across callbacks, so frame indices stay continuous from one period to the next.
    void OnPlayback(ma_device* device, void* output, const void*, ma_uint32 frames)
    {
        auto& ramp = *static_cast<Ramp*>(device->pUserData);
        std::lock_guard lock(ramp.mutex);
        auto* out = static_cast<std::int16_t*>(output);
        for (ma_uint32 i = 0; i < frames; ++i, ++ramp.next)
        {
            out[2 * i] = Ramp::Left(ramp.next);
            out[2 * i + 1] = Ramp::Right(ramp.next);
        }
    }

    ma_device_config PlaybackConfig(ma_device_data_proc callback, void* userData)
    {
        ma_device_config config = ma_device_config_init(ma_device_type_playback);
        config.playback.format = ma_format_s16;
        config.playback.channels = 2;
        config.sampleRate = kRate;
        // 20 ms, as the voice chat's frames: the card's 10 ms periods are
        // taken from it in halves.
        config.periodSizeInFrames = 960;
        config.dataCallback = callback;
        config.pUserData = userData;
        return config;
    }

    TEST_F(SimAudioDevices, PlaybackIsRecordedExactlyAndTheFileIsAlwaysValid)
    {
        const TempDir dir;
        const auto file = dir.Path() / "speakers.wav";
        audio_devices::Configure(RecordingSetup(file));
        // An empty but valid recording from the start.
        EXPECT_EQ(wav_analysis::Read(file).Frames(), 0u);

        Ramp ramp;
        ma_device_config config = PlaybackConfig(&OnPlayback, &ramp);
        ma_device device;
        ASSERT_EQ(ma_device_init(host::audio::DeviceContext(), &config, &device), MA_SUCCESS);
        ASSERT_EQ(ma_device_start(&device), MA_SUCCESS);
        std::this_thread::sleep_for(300ms);

        // Readable while the device plays.
        const wav_analysis::Wav during = wav_analysis::Read(file);
        EXPECT_EQ(during.channels, 2);
        EXPECT_EQ(during.sampleRate, kRate);
        EXPECT_GT(during.Frames(), 0u);

        std::this_thread::sleep_for(300ms);
        // No ma_device_stop here: uninitialising a started device stops it first.
        ma_device_uninit(&device);

        // Valid and complete once the device is gone: the sizes in the
        // header are the file's, and the frames are the callback's, in order.
        const wav_analysis::Wav wav = wav_analysis::Read(file);
        EXPECT_EQ(wav.trailingBytes, 0u);
        // A 44-byte header plus 2 bytes per int16 sample; for example, 1000 stereo frames give 44
        // + 4000 bytes.
        EXPECT_EQ(std::filesystem::file_size(file), 44 + wav.samples.size() * 2);
        std::lock_guard lock(ramp.mutex);
        ASSERT_GT(wav.Frames(), 0u);
        // The recording cannot hold frames the callback never produced.
        ASSERT_LE(wav.Frames(), ramp.next);
        // miniaudio refills the device's 20 ms buffer as soon as the card has
        // emptied it: the callback runs up to one buffer ahead of the card.
        EXPECT_LE(ramp.next - wav.Frames(), 960u);
        std::size_t mismatches = 0;
        // Frame k of the file must be ramp frame k. This shows the recording starts at the
        // callback's first frame and drops none.
        for (std::uint32_t k = 0; k < wav.Frames(); ++k)
        {
            mismatches += wav.samples[2 * k] != Ramp::Left(k) || wav.samples[2 * k + 1] != Ramp::Right(k);
        }
        EXPECT_EQ(mismatches, 0u);
    }

    // Two playback devices at once are mixed, and the mix saturates instead
    // of wrapping round.
    TEST_F(SimAudioDevices, PlaybackDevicesAreMixedWithSaturation)
    {
        struct Constant
        {
            std::int16_t value;
        };
        const auto onConstant = [](ma_device* device, void* output, const void*, ma_uint32 frames) {
            const std::int16_t value = static_cast<Constant*>(device->pUserData)->value;
            // frames * 2 because PlaybackConfig asks for stereo.
            std::fill_n(static_cast<std::int16_t*>(output), frames * 2, value);
        };
        const struct
        {
            std::int16_t first;
            std::int16_t second;
            std::int16_t mixed;
        } cases[] = {{1000, 2000, 3000}, {30000, 30000, 32767}, {-30000, -30000, -32768}};
        for (const auto& c : cases)
        {
            // A reset per case, so Configure is accepted again with a fresh recording path.
            audio_devices::Reset();
            const TempDir dir;
            const auto file = dir.Path() / "speakers.wav";
            audio_devices::Configure(RecordingSetup(file));
            Constant first{c.first};
            Constant second{c.second};
            ma_device_config firstConfig = PlaybackConfig(onConstant, &first);
            ma_device_config secondConfig = PlaybackConfig(onConstant, &second);
            ma_device a;
            ma_device b;
            ASSERT_EQ(ma_device_init(host::audio::DeviceContext(), &firstConfig, &a), MA_SUCCESS);
            ASSERT_EQ(ma_device_init(host::audio::DeviceContext(), &secondConfig, &b), MA_SUCCESS);
            ASSERT_EQ(ma_device_start(&a), MA_SUCCESS);
            ASSERT_EQ(ma_device_start(&b), MA_SUCCESS);
            std::this_thread::sleep_for(100ms);
            ma_device_uninit(&a);
            ma_device_uninit(&b);

            const wav_analysis::Wav wav = wav_analysis::Read(file);
            ASSERT_GT(wav.Frames(), 0u);
            // Before the second device starts and after the first is gone,
            // a single device plays alone.
            const std::vector<std::int16_t> left = wav.Channel(0);
            // Each left sample must be the mix or one device alone. When both devices play the
            // same value, the second count is left out so those samples are not counted twice.
            EXPECT_EQ(std::count(left.begin(), left.end(), c.mixed) +
                          std::count(left.begin(), left.end(), c.first) +
                          (c.first == c.second ? 0 : std::count(left.begin(), left.end(), c.second)),
                      static_cast<std::ptrdiff_t>(left.size()))
                << c.first << " + " << c.second;
            // At least some frames must have been played by both devices at once.
            EXPECT_GT(std::count(left.begin(), left.end(), c.mixed), 0) << c.first << " + " << c.second;
        }
    }

    TEST_F(SimAudioDevices, FaultsFailTheirDeviceAndSpareTheOther)
    {
        const struct
        {
            const char* name;
            audio_devices::AudioSetup setup;
            ma_device_type failing;
            bool atInit;
        } cases[] = {
            {"capture init", Faulty(&audio_devices::AudioSetup::failCaptureInit), ma_device_type_capture, true},
            {"capture start", Faulty(&audio_devices::AudioSetup::failCaptureStart), ma_device_type_capture, false},
            {"playback init", Faulty(&audio_devices::AudioSetup::failPlaybackInit), ma_device_type_playback, true},
            {"playback start", Faulty(&audio_devices::AudioSetup::failPlaybackStart), ma_device_type_playback,
             false},
        };
        const auto silence = [](ma_device*, void*, const void*, ma_uint32) {};
        for (const auto& c : cases)
        {
            // A reset per case, because the set-up cannot be changed once devices have used the
            // context.
            audio_devices::Reset();
            audio_devices::Configure(c.setup);
            // Both kinds of device are opened in every case, so the one not named by the flag must
            // still work normally.
            for (const ma_device_type type : {ma_device_type_capture, ma_device_type_playback})
            {
                ma_device_config config = ma_device_config_init(type);
                // Both sides are filled in so one config serves either device type.
                config.capture.format = config.playback.format = ma_format_s16;
                config.capture.channels = 1;
                config.playback.channels = 2;
                config.sampleRate = kRate;
                config.dataCallback = silence;
                ma_device device;
                const bool failing = type == c.failing;
                const ma_result init = ma_device_init(host::audio::DeviceContext(), &config, &device);
                if (failing && c.atInit)
                {
                    EXPECT_EQ(init, MA_FAILED_TO_OPEN_BACKEND_DEVICE) << c.name;
                    // A failed init leaves no device to start or uninitialise.
                    continue;
                }
                ASSERT_EQ(init, MA_SUCCESS) << c.name;
                EXPECT_EQ(ma_device_start(&device), failing ? MA_FAILED_TO_START_BACKEND_DEVICE : MA_SUCCESS)
                    << c.name;
                // After a failed start, the device must not report itself as started.
                EXPECT_EQ(ma_device_is_started(&device), failing ? MA_FALSE : MA_TRUE) << c.name;
                ma_device_uninit(&device);
            }
        }
    }

    // The trace shows each device's life with its format, never its sound.
    TEST_F(SimAudioDevices, DevicesAreTracedWithTheirFormat)
    {
        const TempDir dir;
        const auto traceFile = dir.Path() / "trace.jsonl";
        // The trace is opened before any device, so each device event is written to it.
        host::sim::trace::Open(traceFile);
        audio_devices::AudioSetup setup = ToneSetup(440.0, 0.5);
        // Makes the playback device fail to start, so the trace has to show start_failed.
        setup.failPlaybackStart = true;
        audio_devices::Configure(setup);
        Captured captured;
        ma_device_config captureConfig = CaptureConfig(captured);
        ma_device capture;
        ASSERT_EQ(ma_device_init(host::audio::DeviceContext(), &captureConfig, &capture), MA_SUCCESS);
        ASSERT_EQ(ma_device_start(&capture), MA_SUCCESS);
        std::this_thread::sleep_for(50ms);
        ma_device_uninit(&capture);
        const auto silent = [](ma_device*, void*, const void*, ma_uint32) {};
        ma_device_config playbackConfig = PlaybackConfig(silent, nullptr);
        // A format and rate unlike the capture device's, to show the trace records each device's
        // own format.
        playbackConfig.playback.format = ma_format_f32;
        playbackConfig.sampleRate = 44100;
        ma_device playback;
        ASSERT_EQ(ma_device_init(host::audio::DeviceContext(), &playbackConfig, &playback), MA_SUCCESS);
        EXPECT_EQ(ma_device_start(&playback), MA_FAILED_TO_START_BACKEND_DEVICE);
        ma_device_uninit(&playback);
        // Closed before the file is read back.
        host::sim::trace::Close();

        std::vector<nlohmann::json> events;
        for (const nlohmann::json& record : host::sim::ReadTrace(traceFile))
        {
            // Only audio_device records are compared; any other record types are skipped.
            if (record.at("type") == "audio_device")
            {
                events.push_back(record);
            }
        }
        const auto line = [](const char* device, const char* event, const char* format, int channels, int rate) {
            return nlohmann::json{{"type", "audio_device"}, {"device", device},     {"event", event},
                                  {"format", format},       {"channels", channels}, {"rate", rate}};
        };
        // Capture has "stopped" although the test only uninitialised it, so the stop that uninit
        // does is traced too. Playback has no "stopped" because it never started.
        const std::vector<nlohmann::json> expected = {
            line("capture", "initialised", "s16", 1, 48000),   line("capture", "started", "s16", 1, 48000),
            line("capture", "stopped", "s16", 1, 48000),       line("capture", "uninitialised", "s16", 1, 48000),
            line("playback", "initialised", "f32", 2, 44100),  line("playback", "start_failed", "f32", 2, 44100),
            line("playback", "uninitialised", "f32", 2, 44100),
        };
        EXPECT_EQ(events, expected);
    }

    TEST_F(SimAudioDevices, ResetStartsTheNextRunAfresh)
    {
        audio_devices::Configure(ToneSetup(440.0, 0.5));
        const CaptureRun first = Capture(300ms);
        // 9600 samples is 0.2 s at 48 kHz, out of roughly 14400 in 300 ms.
        ASSERT_GE(first.samples.size(), 9600u);
        EXPECT_NEAR(wav_analysis::DominantFrequency(std::span(first.samples).first(9600), kRate), 440.0, 3.0);

        // Once the run has its context, the set-up is fixed until a reset.
        EXPECT_THROW(audio_devices::Configure(ToneSetup(1000.0, 0.5)), std::logic_error);

        audio_devices::Reset();
        audio_devices::Configure(ToneSetup(1000.0, 0.5));
        const CaptureRun second = Capture(300ms);
        ASSERT_GE(second.samples.size(), 9600u);
        // Only 0.2 s is analysed, so the frequency tolerance is wider than in the one-second test.
        EXPECT_NEAR(wav_analysis::DominantFrequency(std::span(second.samples).first(9600), kRate), 1000.0, 3.0);
        // A new device starts the signal from its beginning.
        EXPECT_EQ(second.samples[LeadingSilence(kRate) + 1], ToneSample(1000.0, 0.5, 1));

        // A reset forgets the set-up: silence.
        audio_devices::Reset();
        // No Configure after this reset, so the capture device gets the empty set-up.
        const CaptureRun third = Capture(200ms);
        ASSERT_FALSE(third.samples.empty());
        EXPECT_TRUE(std::all_of(third.samples.begin(), third.samples.end(), [](std::int16_t s) { return s == 0; }));
    }

    // A device the run left open survives the reset: it gets no more data,
    // cannot start again, and can still be closed.
    TEST_F(SimAudioDevices, DeviceLeftOpenOutlivesTheReset)
    {
        audio_devices::Configure(ToneSetup(440.0, 0.5));
        Captured captured;
        ma_device_config config = CaptureConfig(captured);
        ma_device device;
        ASSERT_EQ(ma_device_init(host::audio::DeviceContext(), &config, &device), MA_SUCCESS);
        ASSERT_EQ(ma_device_start(&device), MA_SUCCESS);
        std::this_thread::sleep_for(50ms);

        // Reset while the device is still running.
        audio_devices::Reset();
        std::size_t afterReset = 0;
        {
            std::lock_guard lock(captured.mutex);
            // A snapshot under the lock. After the wait, an unchanged count shows no callback
            // delivered anything after the reset.
            afterReset = captured.samples.size();
        }
        std::this_thread::sleep_for(50ms);
        {
            std::lock_guard lock(captured.mutex);
            EXPECT_EQ(captured.samples.size(), afterReset);
        }
        // Stopping and uninitialising still work on the orphaned device; only a restart is
        // refused.
        EXPECT_EQ(ma_device_stop(&device), MA_SUCCESS);
        EXPECT_EQ(ma_device_start(&device), MA_FAILED_TO_START_BACKEND_DEVICE);
        ma_device_uninit(&device);
    }

    TEST_F(SimAudioDevices, ConfigureRefusesWhatCannotBePlayedOrRecorded)
    {
        const TempDir dir;
        const struct
        {
            const char* name;
            audio_devices::AudioSetup setup;
        } cases[] = {
            {"no frequency", ToneSetup(0.0, 0.5)},
            {"above half the rate", ToneSetup(24000.0, 0.5)},
            {"too loud", ToneSetup(440.0, 1.5)},
            {"missing file", FileSetup(dir.Path() / "missing.wav")},
            {"recording in a missing folder", RecordingSetup(dir.Path() / "missing" / "speakers.wav")},
        };
        for (const auto& c : cases)
        {
            // 24000 is exactly half of 48000, so a frequency equal to half the rate is refused as
            // well as one above it. An amplitude of 1.5 exceeds full scale.
            EXPECT_ANY_THROW(audio_devices::Configure(c.setup)) << c.name;
        }
    }
}
