#pragma once

#include "Host/Public/UdpSocket.h"
#include "Shared/Voice/VoiceCodec.h"
#include "Shared/Voice/VoiceProtocol.h"
#include "Tools/VoiceServer/SoundSource.h"
#include "Tools/VoiceServer/VoiceServer.h"
#include "Tools/VoiceServer/Watched.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A scripted voice client for the reference server: it authenticates with
// the credentials it is given, keeps its session alive the way the client
// does, speaks a tone or samples as Opus voice messages in real time, and
// records what it receives. It answers nothing itself.
//
//     VoiceBot bot({.server = server.LocalEndpoint(), .playerId = 3,
//                   .credentials = server.IssueSession(3)});
//     if (bot.Authenticate(2s) == 0)
//     {
//         bot.SpeakTone(440.0, 0.5, 400ms);
//         bot.WaitUntilSilent(2s);
//     }
namespace voice::reference
{
    enum class BotState : std::uint8_t
    {
        Unauthenticated,
        Authenticated,
        Refused,    // the server answered the authentication with a failure
        Ended,      // six keepalives in a row went unanswered, or the bot failed
    };

    // A voice message of another player, as relayed by the server.
    struct HeardFrame
    {
        std::uint16_t playerId = 0;
        std::uint32_t frameNumber = 0;
        Bytes frame;
    };

    // A voice message the bot sent.
    struct SpokenFrame
    {
        std::uint32_t frameNumber = 0;
        Bytes frame;
    };

    struct BotStatistics
    {
        BotState state = BotState::Unauthenticated;
        // The result of the last authentication answer (0: success).
        std::optional<std::uint8_t> authenticationResult;
        // Datagrams read, and of those: from anywhere but the server,
        // failing to open, with a sequence not above the last accepted one,
        // and holding an unknown or short message.
        std::uint64_t received = 0;
        std::uint64_t droppedForeign = 0;
        std::uint64_t droppedUnauthentic = 0;
        std::uint64_t droppedStale = 0;
        std::uint64_t droppedMalformed = 0;
        std::uint64_t keepalivesSent = 0;
        std::uint64_t keepaliveAnswers = 0;
        std::uint64_t voiceSent = 0;
        std::uint64_t voiceHeard = 0;
        // The highest server sequence accepted, and the last own one used.
        std::uint64_t lastReceivedSequence = 0;
        std::uint64_t lastSentSequence = 0;
        bool speaking = false;
        // Why the bot ended by itself, when it did from an error.
        std::string failure;
    };

    class VoiceBot
    {
    public:
        struct Options
        {
            host::net::Endpoint server{};
            std::uint16_t playerId = 0;
            Credentials credentials{};
            // Host byte order; 0 is every interface (on an ephemeral port).
            std::uint32_t bindAddress = 0;
            // The client's keepalive timing: a keepalive once nothing went
            // either way for `keepaliveIdle`, repeated every
            // `keepaliveRetry` while unanswered; the `keepaliveMisses`-th
            // miss in a row ends the session.
            std::chrono::milliseconds keepaliveIdle{1000};
            std::chrono::milliseconds keepaliveRetry{200};
            unsigned keepaliveMisses = 6;
            // An unanswered authentication request is sent again after this.
            std::chrono::milliseconds authenticationRetry{200};
        };

        // Opens the socket and starts the bot's threads; throws
        // std::runtime_error when the socket or the encoder cannot be made.
        explicit VoiceBot(const Options& options);
        ~VoiceBot();
        VoiceBot(const VoiceBot&) = delete;
        VoiceBot& operator=(const VoiceBot&) = delete;

        std::uint16_t LocalPort() const noexcept;

        // Sends authentication requests until the server answers or
        // `timeout` passes: the result (0: success), nothing on timeout.
        // 0 at once when already authenticated; a refused or ended bot
        // starts over.
        std::optional<std::uint8_t> Authenticate(std::chrono::milliseconds timeout);

        // Queues speech: `duration` rounded up to whole 20 ms frames, sent
        // every 20 ms of real time with frame numbers from 0 up across the
        // bot's life. False when the bot is not authenticated (or stopped). Speech queued
        // while the bot speaks follows it directly.
        bool Speak(std::unique_ptr<SoundSource> source, std::chrono::milliseconds duration);
        // A tone (see ToneSource, which throws for bad values).
        bool SpeakTone(double frequency, double amplitude, std::chrono::milliseconds duration);
        // Mono 48 kHz samples, for `duration` (silence after their end) or
        // by default for exactly as many frames as they fill.
        bool SpeakSamples(std::vector<std::int16_t> samples,
                          std::optional<std::chrono::milliseconds> duration = std::nullopt);
        // A WAV file (see LoadWav, which throws when it cannot be read).
        bool SpeakWav(const std::filesystem::path& path,
                      std::optional<std::chrono::milliseconds> duration = std::nullopt);
        // Waits until all queued speech is sent; false on timeout.
        bool WaitUntilSilent(std::chrono::milliseconds timeout) const;

        BotStatistics Statistics() const;
        bool WaitUntil(const std::function<bool(const BotStatistics&)>& condition,
                       std::chrono::milliseconds timeout) const;
        std::vector<HeardFrame> Heard() const;
        std::vector<SpokenFrame> Spoken() const;
        // The sequence of every datagram that opened, in the order they
        // arrived (before stale ones are dropped): what the network did.
        std::vector<std::uint64_t> ArrivedSequences() const;

        // Stops the threads and closes the socket; idempotent.
        void Stop();

    private:
        using Clock = std::chrono::steady_clock;
        struct Speech
        {
            std::unique_ptr<SoundSource> source;
            std::uint32_t frames = 0;
        };

        void Receive();
        void Run();
        // The caller holds mutex_.
        void Send(std::span<const std::uint8_t> message, Clock::time_point now);
        void SendNextFrame(Clock::time_point now);
        void SetState(BotState state);

        Options options_;
        std::unique_ptr<host::net::IUdpSocket> socket_;
        std::unique_ptr<::VoiceEncoder> encoder_;
        Watched<BotStatistics> statistics_;

        mutable std::mutex mutex_;
        std::condition_variable wake_;
        BotState state_ = BotState::Unauthenticated;
        bool authenticating_ = false;
        Clock::time_point nextAuthentication_;
        std::uint64_t lastSent_ = 0;
        std::uint64_t lastReceived_ = 0;
        Clock::time_point lastTraffic_;
        bool keepaliveOutstanding_ = false;
        Clock::time_point keepaliveSentAt_;
        unsigned keepaliveMissed_ = 0;
        std::deque<Speech> speech_;
        std::uint32_t speechFrame_ = 0;
        Clock::time_point nextFrameAt_;
        std::uint32_t nextFrameNumber_ = 0;
        std::vector<HeardFrame> heard_;
        std::vector<SpokenFrame> spoken_;
        std::vector<std::uint64_t> arrived_;

        std::mutex stopMutex_;
        std::atomic<bool> stopping_{false};
        std::thread receiver_;
        std::thread worker_;
    };
}
