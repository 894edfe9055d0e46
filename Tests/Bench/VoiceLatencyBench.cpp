// Voice chat's mouth-to-ear latency, in real time through the reference voice
// server on 127.0.0.1: one client's microphone callback takes a click (60 ms
// of a 1 kHz tone) every 400 ms, its capture path encodes and sends it, the
// server relays it (with or without loss and jitter), and the other client's
// transport, jitter buffers (processed every 16 ms game frame) and mixer
// (pulled by the speakers every 10 ms) play it. Latency runs from the click's
// first sample entering the capture callback to the first loud sample leaving
// the playback callback; the devices' own buffering comes on top.
//
// Baseline, measured in the same run: the relay alone, from one transport's
// send of a voice message to the other's receive of it.
//
// The ITU-T G.114 planning limit for one-way delay in conversation is 150 ms;
// each run prints its median as a share of it (`of_g114`).
#include "QuietLogging.h"
#include "Ratios.h"

#include "Client/Private/Voice/JitterBuffers.h"
#include "Client/Private/Voice/VoiceCapture.h"
#include "Client/Private/Voice/VoiceMixer.h"
#include "Client/Private/Voice/VoicePlayerSettings.h"
#include "Client/Private/Voice/VoicePlayers.h"
#include "Client/Private/Voice/VoiceTransport.h"
#include "Host/Public/SpatialAudio.h"
#include "Shared/Voice/VoiceFormat.h"
#include "Shared/Voice/VoiceProtocol.h"
#include "Tools/VoiceServer/VoiceServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;
    using namespace std::chrono_literals;

    constexpr std::uint16_t kTalker = 1;
    constexpr std::uint16_t kListener = 2;
    constexpr std::size_t kDevicePeriod = voice_format::kSampleRate / 100; // 10 ms
    constexpr auto kGameFrame = 16ms;
    constexpr int kClickTicks = 6;   // 60 ms
    constexpr int kClickEvery = 40;  // 400 ms
    constexpr int kClicks = 30;
    constexpr std::int16_t kHeard = 2000;
    constexpr double kG114Seconds = 0.150;

    std::uint32_t NowMs()
    {
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    }

    // Runs `tick` every `period` on its own thread, on a fixed schedule
    // (a late tick does not move the later ones), until destroyed.
    class Ticker
    {
    public:
        template <typename Tick>
        Ticker(std::chrono::microseconds period, Tick tick)
            : thread_([this, period, tick]() mutable {
                  Clock::time_point next = Clock::now();
                  while (!stopping_)
                  {
                      tick(next);
                      next += period;
                      std::this_thread::sleep_until(next);
                  }
              })
        {
        }
        ~Ticker()
        {
            stopping_ = true;
            thread_.join();
        }

    private:
        std::atomic<bool> stopping_{false};
        std::thread thread_;
    };

    // One client's voice chat: its transport with a session from the server,
    // its players' buffers, and the mixer of what it hears.
    class Client
    {
    public:
        Client(voice::reference::VoiceServer& server, std::uint16_t id)
            : transport_(VoiceTransport::Dependencies{
                  .voice =
                      [this](std::uint16_t from, std::uint32_t frame, std::span<const std::uint8_t> bytes) {
                          if (onVoice)
                          {
                              onVoice(Clock::now());
                          }
                          jitter.Accept(players[from], from, frame, bytes, VoiceClock::now());
                      },
                  .localPlayerId = [id] { return id; },
                  .nowMs = &NowMs,
              })
        {
            std::int32_t result = 0;
            spatial_ = host::audio::InitializeSpatialAudio(host::audio::kSpeakerStereo, 343.5f, result);
            std::uint32_t error = 0;
            if (!spatial_ || !transport_.OpenSocket(error))
            {
                throw std::runtime_error("the latency bench's client has no socket or spatial audio");
            }
            mixer_ = std::make_unique<VoiceMixer>(*spatial_, settings_);
            transport_.StartReceiving();
            transport_.StartKeepalive();

            IVoiceChatSink::Session session;
            // The server hands out fresh credentials; the transport takes
            // them as the game server's hexadecimal texts.
            const voice::reference::CredentialTexts texts = server.IssueSessionTexts(id);
            std::copy(texts.key.begin(), texts.key.end(), session.credentialA.begin());
            std::copy(texts.token.begin(), texts.token.end(), session.credentialB.begin());
            session.address = "127.0.0.1";
            session.port = server.Port();
            transport_.StartSession(session);
            const Clock::time_point deadline = Clock::now() + 3s;
            while (transport_.GetState() != VoiceTransport::kAuthenticated)
            {
                if (Clock::now() > deadline)
                {
                    throw std::runtime_error("the latency bench's client did not authenticate");
                }
                std::this_thread::sleep_for(5ms);
            }
        }

        ~Client()
        {
            transport_.Stop();
        }

        VoiceTransport& Transport() noexcept
        {
            return transport_;
        }

        // Fills one device period of the speakers; the first loud sample's
        // offset, if any.
        std::optional<std::size_t> Play(std::vector<std::int16_t>& out)
        {
            host::audio::Listener listener;
            listener.front = {0.0f, 1.0f, 0.0f};
            listener.top = {0.0f, 0.0f, 1.0f};
            mixer_->Mix(out, kDevicePeriod, players, listener, 2.0f, VoiceClock::now());
            for (std::size_t i = 0; i < out.size(); ++i)
            {
                if (std::abs(out[i]) >= kHeard)
                {
                    return i / 2;
                }
            }
            return std::nullopt;
        }

        VoicePlayers players;
        JitterBuffers jitter;
        std::function<void(Clock::time_point)> onVoice;

    private:
        VoicePlayerSettings settings_;
        std::unique_ptr<host::audio::ISpatialAudio> spatial_;
        std::unique_ptr<VoiceMixer> mixer_;
        VoiceTransport transport_;
    };

    struct Measured
    {
        std::vector<double> seconds;
        int lost = 0;
    };

    double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    double Percentile95(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[std::min(values.size() - 1, values.size() * 95 / 100)];
    }

    // Pairs each spoken moment with the first heard one after it (within a
    // second); a click never heard counts as lost.
    Measured Pair(const std::vector<Clock::time_point>& spoken, const std::vector<Clock::time_point>& heard)
    {
        Measured measured;
        for (const Clock::time_point mouth : spoken)
        {
            const auto ear = std::find_if(heard.begin(), heard.end(), [&](Clock::time_point t) { return t >= mouth; });
            if (ear == heard.end() || *ear - mouth > 1s)
            {
                ++measured.lost;
                continue;
            }
            measured.seconds.push_back(std::chrono::duration<double>(*ear - mouth).count());
        }
        return measured;
    }

    void Report(benchmark::State& state, const Measured& measured)
    {
        if (measured.seconds.empty())
        {
            state.SkipWithError("nothing was heard");
            return;
        }
        const double median = Median(measured.seconds);
        state.SetIterationTime(median);
        state.counters["median_ms"] = median * 1000.0;
        state.counters["p95_ms"] = Percentile95(measured.seconds) * 1000.0;
        state.counters["lost"] = measured.lost;
        state.counters["of_g114"] = median / kG114Seconds;
    }

    voice::reference::VoiceServer::Options ServerOptions(double loss, std::uint32_t jitterMs)
    {
        voice::reference::VoiceServer::Options options;
        options.faults.loss = loss;
        options.faults.jitterMs = jitterMs;
        options.seed = 11;
        return options;
    }

    Measured MouthToEar(double loss, std::uint32_t jitterMs)
    {
        voice::reference::VoiceServer server(ServerOptions(loss, jitterMs));
        Client talker(server, kTalker);
        Client listener(server, kListener);
        {
            std::lock_guard lock(listener.players[kTalker].mutex);
            listener.players[kTalker].position = {0.0f, 5.0f, 0.0f};
        }
        int opusError = 0;
        VoiceCapture capture(VoiceEncoder::Create(opusError),
                             [&](std::span<const std::uint8_t> message) { talker.Transport().Send(message); });

        std::mutex mutex;
        std::vector<Clock::time_point> spoken;
        std::vector<Clock::time_point> heard;
        std::atomic<int> ticks{0};
        {
            const Ticker microphone(10ms, [&](Clock::time_point) {
                const int tick = ticks++;
                std::vector<std::int16_t> samples(kDevicePeriod, 0);
                const int inClick = tick % kClickEvery;
                // Clicks 1 to kClicks; the run goes on for a while after the last.
                if (tick >= kClickEvery && tick / kClickEvery <= kClicks && inClick < kClickTicks)
                {
                    for (std::size_t i = 0; i < samples.size(); ++i)
                    {
                        const double t = double(inClick * kDevicePeriod + i) / voice_format::kSampleRate;
                        samples[i] = static_cast<std::int16_t>(16000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * t));
                    }
                    if (inClick == 0)
                    {
                        std::lock_guard lock(mutex);
                        spoken.push_back(Clock::now());
                    }
                }
                capture.Capture(samples, 1.0f);
            });
            const Ticker game(kGameFrame, [&](Clock::time_point) {
                listener.jitter.Process(listener.players[kTalker], kTalker, VoiceClock::now());
            });
            bool quiet = true;
            std::vector<std::int16_t> out(2 * kDevicePeriod);
            const Ticker speakers(10ms, [&](Clock::time_point) {
                const Clock::time_point now = Clock::now();
                const std::optional<std::size_t> loud = listener.Play(out);
                if (loud && quiet)
                {
                    std::lock_guard lock(mutex);
                    heard.push_back(now + std::chrono::microseconds(*loud * 1'000'000 / voice_format::kSampleRate));
                }
                quiet = !loud;
            });
            while (ticks < kClickEvery * (kClicks + 2))
            {
                std::this_thread::sleep_for(50ms);
            }
        }
        std::lock_guard lock(mutex);
        return Pair(spoken, heard);
    }

    template <int LossPercent, std::uint32_t JitterMs>
    void BM_VoiceMouthToEar(benchmark::State& state)
    {
        QuietLogging logging;
        for (auto _ : state)
        {
            Report(state, MouthToEar(LossPercent / 100.0, JitterMs));
        }
    }

    void BM_VoiceRelayAlone(benchmark::State& state)
    {
        QuietLogging logging;
        // Before the clients: the listener's receive thread may use them
        // until it ends.
        std::mutex mutex;
        std::vector<Clock::time_point> sent;
        std::vector<Clock::time_point> received;
        voice::reference::VoiceServer server(ServerOptions(0.0, 0));
        Client talker(server, kTalker);
        Client listener(server, kListener);
        listener.onVoice = [&](Clock::time_point at) {
            std::lock_guard lock(mutex);
            received.push_back(at);
        };
        const std::vector<std::uint8_t> frame(60, 0x5A);
        for (auto _ : state)
        {
            for (std::uint32_t i = 1; i <= 200; ++i)
            {
                {
                    std::lock_guard lock(mutex);
                    sent.push_back(Clock::now());
                }
                talker.Transport().Send(voice::ClientVoiceMessage(i, frame));
                std::this_thread::sleep_for(5ms);
            }
            std::this_thread::sleep_for(50ms);
            std::lock_guard lock(mutex);
            Report(state, Pair(sent, received));
        }
    }
}

BENCHMARK(BM_VoiceRelayAlone)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_VoiceMouthToEar, 0, 0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_VoiceMouthToEar, 5, 30)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

static RegisterRatio voiceLatencyClean{"Voice mouth-to-ear (median) vs the relay alone, clean link",
                                       "BM_VoiceMouthToEar<0, 0>",
                                       "BM_VoiceRelayAlone"};
static RegisterRatio voiceLatencyFaulty{"Voice mouth-to-ear (median) vs the relay alone, 5 % loss, 30 ms jitter",
                                        "BM_VoiceMouthToEar<5, 30>",
                                        "BM_VoiceRelayAlone"};
