// Voice chat's two hot paths against Opus alone, measured in the same run:
// the send path of one 20 ms frame (the gate, the volume, the encoder, the
// seal and the datagram) against opus_encode, and the receive path of one
// 20 ms frame of N speakers (open, jitter buffer, decode, mix) against
// opus_decode of the same frames.
#include "QuietLogging.h"
#include "Ratios.h"

#include "Client/Private/Voice/JitterBuffers.h"
#include "Client/Private/Voice/VoiceCapture.h"
#include "Shared/Voice/VoiceFormat.h"
#include "Client/Private/Voice/VoiceMixer.h"
#include "Client/Private/Voice/VoiceTransport.h"
#include "Host/Public/SpatialAudio.h"
#include "Host/Public/UdpSocket.h"
#include "Shared/Public/Logger.h"
#include "Shared/Voice/VoiceProtocol.h"

#include <benchmark/benchmark.h>
#include <opus.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace
{
    // Every received datagram's sender is set to this endpoint, and its port becomes the session's
    // port in SessionData.
    constexpr host::net::Endpoint kServer{0x7F000001, 7000};

    // 20 ms of a voice-like tone, different per speaker.
    std::vector<std::int16_t> Speech(std::size_t frame, std::uint16_t speaker)
    {
        std::vector<std::int16_t> pcm(voice_format::kFrameSamples);
        // Each speaker gets its own pitch: speaker 0 is at 180 Hz, speaker 10 at 380 Hz, plus a
        // component at 3.1 times that. Together the two amplitudes stay within 8000, well inside
        // int16.
        const double hz = 180.0 + 20.0 * speaker;
        for (std::size_t i = 0; i < pcm.size(); ++i)
        {
            // Time runs on from the previous frame's last sample, so consecutive frames join
            // without a phase jump.
            const double t = double(frame * pcm.size() + i) / voice_format::kSampleRate;
            pcm[i] = static_cast<std::int16_t>(6000 * std::sin(2 * std::numbers::pi * hz * t) +
                                               2000 * std::sin(2 * std::numbers::pi * 3.1 * hz * t));
        }
        return pcm;
    }

    // A second of one speaker's frames.
    std::vector<std::vector<std::int16_t>> SpeechFrames()
    {
        std::vector<std::vector<std::int16_t>> frames;
        for (std::size_t f = 0; f < 50; ++f)
        {
            frames.push_back(Speech(f, 0));
        }
        return frames;
    }

    // The same key seals the server datagrams below and is encoded into credential A, so the
    // transport can open what Speakers sealed.
    voice::Key BenchKey()
    {
        voice::Key key{};
        key.fill(0x5C);
        return key;
    }

    IVoiceChatSink::Session SessionData()
    {
        IVoiceChatSink::Session session;
        // The encoded key is copied into the fixed-size credential A. Credential B is filled with
        // '0' characters.
        const voice::Bytes a = voice::EncodeCredential(BenchKey());
        std::copy(a.begin(), a.end(), session.credentialA.begin());
        session.credentialB.fill('0');
        session.address = "127.0.0.1";
        session.port = kServer.port;
        return session;
    }

    // ---- receive ---------------------------------------------------------

    constexpr std::size_t kFramesPerSpeaker = 250;

    // N speakers' sealed datagrams, frame by frame, as the server relays them.
    class Speakers
    {
    public:
        // Every frame of every speaker is encoded and sealed once, ahead of timing, in frame-major
        // order. Sequence numbers run from 1 across all datagrams, and frame numbers start at 1.
        explicit Speakers(std::uint16_t count) : count_(count)
        {
            int error = 0;
            const auto encoder = VoiceEncoder::Create(error);
            std::vector<std::uint8_t> encoded(voice_format::kMaxEncodedBytes);
            std::uint64_t sequence = 0;
            for (std::size_t frame = 0; frame < kFramesPerSpeaker; ++frame)
            {
                for (std::uint16_t speaker = 0; speaker < count; ++speaker)
                {
                    const std::vector<std::int16_t> pcm = Speech(frame, speaker);
                    const int size = encoder->Encode(pcm.data(), encoded);
                    // A non-positive size is an Opus error, so the setup stops instead of storing
                    // an empty payload.
                    if (size <= 0)
                    {
                        throw std::runtime_error("Opus could not encode the bench's speech");
                    }
                    const std::span<const std::uint8_t> opus(encoded.data(), static_cast<std::size_t>(size));
                    opus_.emplace_back(opus.begin(), opus.end());
                    datagrams_.push_back(voice::SealServerDatagram(
                        BenchKey(), ++sequence,
                        voice::ServerVoiceMessage(speaker, static_cast<std::uint32_t>(frame + 1), opus)));
                }
            }
        }

        std::uint16_t Count() const noexcept
        {
            return count_;
        }
        // The index is frame × count + speaker. With 10 speakers, frame 3 of speaker 4 is entry
        // 34; Opus uses the same layout.
        const voice::Bytes& Datagram(std::size_t frame, std::uint16_t speaker) const
        {
            return datagrams_[frame * count_ + speaker];
        }
        const voice::Bytes& Opus(std::size_t frame, std::uint16_t speaker) const
        {
            return opus_[frame * count_ + speaker];
        }

    private:
        std::uint16_t count_;
        std::vector<voice::Bytes> datagrams_;
        std::vector<voice::Bytes> opus_;
    };

    // Stands in for X3DAudio: the matrix for a listener looking along +y.
    class FrontSpatialAudio final : public host::audio::ISpatialAudio
    {
    public:
        void CalculateMatrix(const host::audio::Listener&, const host::audio::Emitter& emitter,
                             float (&matrix)[2]) const override
        {
            // The pan is x / 10 clamped to [-1, 1]. At x = 5 the gains are 0.25 left and 0.75
            // right, and at x = 0 they are 0.5 each, so the two gains always sum to 1.
            const float pan = std::clamp(emitter.position.x / 10.0f, -1.0f, 1.0f);
            matrix[0] = 0.5f * (1.0f - pan);
            matrix[1] = 0.5f * (1.0f + pan);
        }
    };

    template <std::uint16_t N>
    void BM_VoiceReceivePath(benchmark::State& state)
    {
        QuietLogging logging;
        // A static, so the speakers are encoded on the first run for this N, outside the timed
        // loop.
        static const Speakers speakers(N);
        VoicePlayers players;
        JitterBuffers jitter;
        VoicePlayerSettings settings;
        FrontSpatialAudio spatial;
        VoiceMixer mixer(spatial, settings);
        // Each opened voice payload goes straight to that player's jitter buffer. The local player
        // id is 0, and the transport's clock reads 0.
        VoiceTransport transport(VoiceTransport::Dependencies{
            .voice = [&](std::uint16_t id, std::uint32_t frame,
                         std::span<const std::uint8_t> bytes) { jitter.Accept(players[id], id, frame, bytes, VoiceClock::now()); },
            .localPlayerId = [] { return std::uint16_t{0}; },
            .nowMs = [] { return std::uint32_t{0}; },
        });
        transport.StartSession(SessionData());
        host::net::Received from;
        from.from = kServer;
        // The sealed authentication reply is handled before the loop, so the session has received
        // it before any voice datagram arrives.
        transport.HandleDatagram(voice::SealServerDatagram(BenchKey(), 1, voice::AuthenticationResult(0)), from);
        // Two samples per frame sample, because the mixer writes stereo.
        std::vector<std::int16_t> out(2 * voice_format::kFrameSamples);

        std::size_t frame = 0;
        for (auto _ : state)
        {
            // After the last frame the datagrams replay from frame 1. With timing paused, each
            // player's lastDecoded goes back to 0 and its decoder is reset, so frame 1 follows
            // again.
            if (frame == kFramesPerSpeaker)
            {
                // The speakers start over from frame 1 with fresh decoders.
                state.PauseTiming();
                for (std::uint16_t id = 0; id < N; ++id)
                {
                    players[id].lastDecoded = 0;
                    players[id].decoder->Reset();
                }
                frame = 0;
                state.ResumeTiming();
            }
            // One timestamp serves the whole iteration, shared by the jitter buffers and the
            // mixer.
            const VoiceClock::time_point now = VoiceClock::now();
            // All N datagrams are handled first, then each speaker's jitter buffer is processed,
            // then one mix covers everyone.
            for (std::uint16_t speaker = 0; speaker < N; ++speaker)
            {
                const voice::Bytes& datagram = speakers.Datagram(frame, speaker);
                from.size = datagram.size();
                transport.HandleDatagram(datagram, from);
            }
            for (std::uint16_t speaker = 0; speaker < N; ++speaker)
            {
                jitter.Process(players[speaker], speaker, now);
            }
            mixer.Mix(out, voice_format::kFrameSamples, players, {}, 2.0f, now);
            benchmark::DoNotOptimize(out.data());
            ++frame;
        }
        // Iterations × N speaker-frames, taken as a rate and inverted, give the time per speaker
        // per frame. For example, 1000 iterations of 10 speakers in 0.1 s give 10 µs.
        state.counters["per_speaker_us"] =
            benchmark::Counter(double(state.iterations()) * N, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    template <std::uint16_t N>
    void BM_OpusDecodeAlone(benchmark::State& state)
    {
        // Only the raw Opus payloads are used here, with no sealing, transport or jitter buffer.
        static const Speakers speakers(N);
        std::vector<OpusDecoder*> decoders;
        for (std::uint16_t i = 0; i < N; ++i)
        {
            int error = 0;
            // There is one mono decoder per speaker, so each stream keeps its own decoder state as
            // it does in the receive path.
            decoders.push_back(opus_decoder_create(voice_format::kSampleRate, 1, &error));
        }
        std::vector<std::int16_t> pcm(voice_format::kFrameSamples);
        std::size_t frame = 0;
        for (auto _ : state)
        {
            // Unlike the receive path, the wrap does not reset the decoders and is not paused.
            if (frame == kFramesPerSpeaker)
            {
                frame = 0;
            }
            for (std::uint16_t speaker = 0; speaker < N; ++speaker)
            {
                const voice::Bytes& opus = speakers.Opus(frame, speaker);
                // The final 0 asks for a normal decode, without forward error correction.
                benchmark::DoNotOptimize(opus_decode(decoders[speaker], opus.data(), static_cast<opus_int32>(opus.size()),
                                                     pcm.data(), voice_format::kFrameSamples, 0));
            }
            ++frame;
        }
        for (OpusDecoder* decoder : decoders)
        {
            opus_decoder_destroy(decoder);
        }
    }

    // ---- send ------------------------------------------------------------

    // The voice server's socket, which reads nothing: datagrams only have to
    // be handed to the system.
    class SinkSocket
    {
    public:
        SinkSocket()
        {
            std::uint32_t error = 0;
            // Port 0 lets the system choose a free port; Port reports it so the session can aim at
            // it.
            socket_ = host::net::OpenUdpSocket(0x7F000001, 0, error);
            if (!socket_)
            {
                throw std::runtime_error("the bench cannot open a UDP socket");
            }
        }
        std::uint16_t Port() const
        {
            return socket_->LocalPort();
        }

    private:
        std::unique_ptr<host::net::IUdpSocket> socket_;
    };

    void BM_VoiceSendPath(benchmark::State& state)
    {
        QuietLogging logging;
        SinkSocket sink;
        // The voice callback does nothing and the local player id is 3, since only the sending
        // side is measured.
        VoiceTransport transport(VoiceTransport::Dependencies{
            .voice = [](std::uint16_t, std::uint32_t, std::span<const std::uint8_t>) {},
            .localPlayerId = [] { return std::uint16_t{3}; },
            .nowMs = [] { return std::uint32_t{0}; },
        });
        std::uint32_t error = 0;
        // The transport opens its own UDP socket. Without one the benchmark is reported as
        // skipped.
        if (!transport.OpenSocket(error))
        {
            state.SkipWithError("no UDP socket");
            return;
        }
        IVoiceChatSink::Session session = SessionData();
        // The session's port is replaced with the sink's, so each datagram goes to a socket that
        // exists.
        session.port = sink.Port();
        transport.StartSession(session);
        int opusError = 0;
        // The capture encodes each frame and passes every resulting message to transport.Send
        // inside the timed loop.
        VoiceCapture capture(VoiceEncoder::Create(opusError),
                             [&](std::span<const std::uint8_t> message) { transport.Send(message); });
        // These flags stand for what a capture callback reads. They never change here, so the gate
        // always passes, but loading them is timed.
        const std::atomic<bool> pushToTalk{true};
        const std::atomic<bool> blocked{false};
        const std::atomic<float> volume{1.5f};

        const std::vector<std::vector<std::int16_t>> frames = SpeechFrames();
        std::size_t frame = 0;
        for (auto _ : state)
        {
            // The capture callback's gate, then the work.
            if (pushToTalk && !blocked)
            {
                // The modulo cycles through the 50 frames, one second of speech, repeating.
                capture.Capture(frames[frame++ % frames.size()], volume);
            }
        }
    }

    void BM_OpusEncodeAlone(benchmark::State& state)
    {
        int error = 0;
        // A mono encoder in VOIP mode at the format's sample rate, with no transport around it.
        OpusEncoder* encoder = opus_encoder_create(voice_format::kSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
        const std::vector<std::vector<std::int16_t>> frames = SpeechFrames();
        std::uint8_t out[voice_format::kMaxEncodedBytes];
        std::size_t frame = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(opus_encode(encoder, frames[frame++ % frames.size()].data(),
                                                 voice_format::kFrameSamples, out, sizeof out));
        }
        opus_encoder_destroy(encoder);
    }
}

BENCHMARK(BM_VoiceSendPath);
BENCHMARK(BM_OpusEncodeAlone);
// Templated benchmarks are named with their argument, such as BM_VoiceReceivePath<1>. The ratios
// below use those names.
BENCHMARK_TEMPLATE(BM_VoiceReceivePath, 1);
BENCHMARK_TEMPLATE(BM_OpusDecodeAlone, 1);
BENCHMARK_TEMPLATE(BM_VoiceReceivePath, 10);
BENCHMARK_TEMPLATE(BM_OpusDecodeAlone, 10);
BENCHMARK_TEMPLATE(BM_VoiceReceivePath, 50);
BENCHMARK_TEMPLATE(BM_OpusDecodeAlone, 50);

// The subject and baseline strings must match the registered benchmark names exactly for the ratio
// to find both results.
static RegisterRatio voiceSendRatio{"Voice send path per 20 ms frame vs opus_encode alone", "BM_VoiceSendPath",
                                    "BM_OpusEncodeAlone"};
static RegisterRatio voiceReceive1{"Voice receive path, 1 speaker, per frame vs opus_decode alone",
                                   "BM_VoiceReceivePath<1>", "BM_OpusDecodeAlone<1>"};
static RegisterRatio voiceReceive10{"Voice receive path, 10 speakers, per frame vs opus_decode alone",
                                    "BM_VoiceReceivePath<10>", "BM_OpusDecodeAlone<10>"};
static RegisterRatio voiceReceive50{"Voice receive path, 50 speakers, per frame vs opus_decode alone",
                                    "BM_VoiceReceivePath<50>", "BM_OpusDecodeAlone<50>"};
