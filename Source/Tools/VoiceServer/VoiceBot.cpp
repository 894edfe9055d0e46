/*
 * Runs a voice client on two threads that share state under mutex_. Receive reads datagrams, drops
 * those not from the server, failing to open or stale, and applies authentication results,
 * keepalive answers and relayed voice. Run sends authentication requests, voice frames and
 * keepalives as each falls due, and sleeps on wake_ until the earliest deadline. Public calls such
 * as Authenticate and Speak change that state under the lock and notify wake_ so Run replans;
 * counters go into statistics_, on which callers block through WaitUntil, and Stop sets stopping_,
 * shuts the socket and joins both threads.
 */
#include "Tools/VoiceServer/VoiceBot.h"

#include "Tools/VoiceServer/EndpointText.h"

#include <opus.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <variant>

namespace voice::reference
{
    namespace
    {
        constexpr std::chrono::milliseconds kFrameDuration{20};

        // Rounds up to whole 20 ms frames: 50 ms gives (50 + 19) / 20 = 3 frames, 20 ms gives 1,
        // and zero or negative durations give 0.
        std::uint32_t FramesFor(std::chrono::milliseconds duration)
        {
            const auto count = duration.count() <= 0 ? 0 : (duration.count() + kFrameDuration.count() - 1) /
                                                                 kFrameDuration.count();
            return static_cast<std::uint32_t>(count);
        }
    }

    VoiceBot::VoiceBot(const Options& options) : options_(options)
    {
        int opusError = 0;
        encoder_ = ::VoiceEncoder::Create(opusError);
        if (!encoder_)
        {
            throw std::runtime_error(std::string("cannot create the Opus encoder: ") + opus_strerror(opusError));
        }
        std::uint32_t error = 0;
        socket_ = host::net::OpenUdpSocket(options.bindAddress, 0, error);
        if (!socket_)
        {
            throw std::runtime_error("cannot open the bot's socket: " + std::string(std::strerror(static_cast<int>(error))));
        }
        // The threads start only after the encoder and the socket exist, since both threads use
        // them.
        receiver_ = std::thread([this] { Receive(); });
        worker_ = std::thread([this] { Run(); });
    }

    VoiceBot::~VoiceBot()
    {
        Stop();
    }

    void VoiceBot::Stop()
    {
        // stopMutex_ keeps a second Stop, such as the destructor's after an explicit call, from
        // joining the threads at the same time.
        std::lock_guard stopLock(stopMutex_);
        {
            std::lock_guard lock(mutex_);
            // stopping_ is set under mutex_ so that Run, which checks it under the lock before
            // waiting, cannot miss the notify that follows.
            stopping_.store(true);
        }
        wake_.notify_all();
        // Receive leaves only after a ReceiveFrom call returns and it sees stopping_ set, so the
        // socket is shut before the receiver is joined.
        socket_->Shutdown();
        if (receiver_.joinable())
        {
            receiver_.join();
        }
        if (worker_.joinable())
        {
            worker_.join();
        }
    }

    std::uint16_t VoiceBot::LocalPort() const noexcept
    {
        return socket_->LocalPort();
    }

    BotStatistics VoiceBot::Statistics() const
    {
        return statistics_.Get();
    }

    bool VoiceBot::WaitUntil(const std::function<bool(const BotStatistics&)>& condition,
                             std::chrono::milliseconds timeout) const
    {
        return statistics_.WaitUntil(condition, timeout);
    }

    std::vector<HeardFrame> VoiceBot::Heard() const
    {
        std::lock_guard lock(mutex_);
        return heard_;
    }

    std::vector<SpokenFrame> VoiceBot::Spoken() const
    {
        std::lock_guard lock(mutex_);
        return spoken_;
    }

    std::vector<std::uint64_t> VoiceBot::ArrivedSequences() const
    {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

    void VoiceBot::SetState(BotState state)
    {
        // Callers hold mutex_. Leaving Authenticated drops all queued speech, so a refused or
        // ended session never resumes old speech later, and speaking is recomputed from the queue.
        state_ = state;
        if (state != BotState::Authenticated)
        {
            speech_.clear();
        }
        statistics_.Update([&](BotStatistics& s) {
            s.state = state;
            s.speaking = !speech_.empty();
        });
    }

    std::optional<std::uint8_t> VoiceBot::Authenticate(std::chrono::milliseconds timeout)
    {
        {
            std::lock_guard lock(mutex_);
            if (stopping_.load())
            {
                return std::nullopt;
            }
            if (state_ == BotState::Authenticated)
            {
                return std::uint8_t{0};
            }
            // A refused or ended bot starts over.
            SetState(BotState::Unauthenticated);
            // authenticating_ lets Run send requests and lets Receive accept an answer; both check
            // it together with state_.
            authenticating_ = true;
            nextAuthentication_ = Clock::now();
            // Clearing the old result makes the wait below return only on an answer that comes
            // after this call.
            statistics_.Update([](BotStatistics& s) { s.authenticationResult.reset(); });
        }
        wake_.notify_all();
        // The wait runs without mutex_, so Receive can take the lock to record the answer.
        const bool answered =
            statistics_.WaitUntil([](const BotStatistics& s) { return s.authenticationResult.has_value(); }, timeout);
        std::lock_guard lock(mutex_);
        // Cleared on timeout as well, so Run stops retrying once no caller waits.
        authenticating_ = false;
        if (!answered)
        {
            return std::nullopt;
        }
        return statistics_.Get().authenticationResult;
    }

    bool VoiceBot::Speak(std::unique_ptr<SoundSource> source, std::chrono::milliseconds duration)
    {
        if (!source)
        {
            throw std::invalid_argument("speech needs a sound source");
        }
        {
            std::lock_guard lock(mutex_);
            if (state_ != BotState::Authenticated || stopping_.load())
            {
                return false;
            }
            const std::uint32_t frames = FramesFor(duration);
            if (frames == 0)
            {
                return true;
            }
            // With nothing queued, the frame count restarts and the first frame is due at once;
            // speech queued behind other speech keeps the running 20 ms cadence instead.
            if (speech_.empty())
            {
                speechFrame_ = 0;
                nextFrameAt_ = Clock::now();
            }
            speech_.push_back(Speech{std::move(source), frames});
            statistics_.Update([](BotStatistics& s) { s.speaking = true; });
        }
        wake_.notify_all();
        return true;
    }

    bool VoiceBot::SpeakTone(double frequency, double amplitude, std::chrono::milliseconds duration)
    {
        return Speak(std::make_unique<ToneSource>(frequency, amplitude), duration);
    }

    bool VoiceBot::SpeakSamples(std::vector<std::int16_t> samples, std::optional<std::chrono::milliseconds> duration)
    {
        // Rounds the sample count up to whole milliseconds: 960 samples give 20 ms and one frame,
        // while 1000 samples give 21 ms and so two frames, the second ending in silence.
        const std::chrono::milliseconds length =
            duration.value_or(std::chrono::milliseconds((samples.size() * 1000 + kSampleRate - 1) / kSampleRate));
        return Speak(std::make_unique<SampleSource>(std::move(samples)), length);
    }

    bool VoiceBot::SpeakWav(const std::filesystem::path& path, std::optional<std::chrono::milliseconds> duration)
    {
        return SpeakSamples(LoadWav(path), duration);
    }

    bool VoiceBot::WaitUntilSilent(std::chrono::milliseconds timeout) const
    {
        return statistics_.WaitUntil([](const BotStatistics& s) { return !s.speaking; }, timeout);
    }

    void VoiceBot::Send(std::span<const std::uint8_t> message, Clock::time_point now)
    {
        // Sequences start at 1 and rise by one per datagram; every outgoing message goes through
        // here and resets lastTraffic_, which Receive also resets, so the idle timer counts
        // traffic both ways.
        ++lastSent_;
        const Bytes datagram = SealClientDatagram(options_.credentials.key, lastSent_, options_.playerId, message);
        socket_->SendTo(options_.server, datagram);
        lastTraffic_ = now;
        statistics_.Update([&](BotStatistics& s) { s.lastSentSequence = lastSent_; });
    }

    void VoiceBot::SendNextFrame(Clock::time_point now)
    {
        Speech& speech = speech_.front();
        // Value-initialised to zeros, then filled with one 20 ms frame by the front speech's
        // source.
        std::array<std::int16_t, kFrameSamples> samples{};
        speech.source->Read(samples);
        Bytes packet(kMaxOpusFrameSize);
        const int size = encoder_->Encode(samples.data(), packet);
        if (size < 0)
        {
            throw std::runtime_error(std::string("Opus could not encode a frame: ") + opus_strerror(size));
        }
        packet.resize(static_cast<std::size_t>(size));
        // nextFrameNumber_ never resets, so frame numbers keep rising across separate utterances.
        SpokenFrame spoken{nextFrameNumber_++, std::move(packet)};
        Send(ClientVoiceMessage(spoken.frameNumber, spoken.frame), now);
        spoken_.push_back(std::move(spoken));
        // Advancing from the previous deadline rather than from now keeps the cadence from
        // drifting; if Run fell behind, the overdue frames go out back to back.
        nextFrameAt_ += kFrameDuration;
        // After this speech's last frame, the next queued speech starts with its own source.
        if (++speechFrame_ == speech.frames)
        {
            speech_.pop_front();
            speechFrame_ = 0;
        }
        statistics_.Update([&](BotStatistics& s) {
            ++s.voiceSent;
            s.speaking = !speech_.empty();
        });
    }

    void VoiceBot::Run()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_.load())
        {
            try
            {
                const Clock::time_point now = Clock::now();
                Clock::time_point wakeAt = Clock::time_point::max();
                // Requests go out only while a caller waits in Authenticate, and each unanswered
                // one is repeated every authenticationRetry.
                if (authenticating_ && state_ != BotState::Authenticated)
                {
                    if (now >= nextAuthentication_)
                    {
                        Send(AuthenticationRequest(options_.credentials.token), now);
                        nextAuthentication_ = now + options_.authenticationRetry;
                    }
                    wakeAt = std::min(wakeAt, nextAuthentication_);
                }
                if (state_ == BotState::Authenticated)
                {
                    if (!speech_.empty())
                    {
                        if (now >= nextFrameAt_)
                        {
                            SendNextFrame(now);
                            // Each continue re-reads the clock and replans, since sending took
                            // time and moved deadlines.
                            continue;
                        }
                        wakeAt = std::min(wakeAt, nextFrameAt_);
                    }
                    if (keepaliveOutstanding_)
                    {
                        // With the defaults, a keepalive sent at t that goes unanswered is
                        // repeated at t+200 through t+1000 ms, raising keepaliveMissed_ to 5; the
                        // sixth miss at t+1200 ends the session.
                        if (now >= keepaliveSentAt_ + options_.keepaliveRetry)
                        {
                            if (++keepaliveMissed_ >= options_.keepaliveMisses)
                            {
                                SetState(BotState::Ended);
                                continue;
                            }
                            Send(KeepaliveMessage(), now);
                            keepaliveSentAt_ = now;
                            statistics_.Update([](BotStatistics& s) { ++s.keepalivesSent; });
                        }
                        wakeAt = std::min(wakeAt, keepaliveSentAt_ + options_.keepaliveRetry);
                    }
                    else
                    {
                        if (now >= lastTraffic_ + options_.keepaliveIdle)
                        {
                            Send(KeepaliveMessage(), now);
                            keepaliveOutstanding_ = true;
                            keepaliveSentAt_ = now;
                            keepaliveMissed_ = 0;
                            statistics_.Update([](BotStatistics& s) { ++s.keepalivesSent; });
                            continue;
                        }
                        wakeAt = std::min(wakeAt, lastTraffic_ + options_.keepaliveIdle);
                    }
                }
                if (wakeAt == Clock::time_point::max())
                {
                    // With no deadline, for example while unauthenticated and no Authenticate call
                    // waits, only a notify wakes the loop.
                    wake_.wait(lock);
                }
                else
                {
                    wake_.wait_until(lock, wakeAt);
                }
            }
            catch (const std::exception& error)
            {
                // Any failure, such as an encoding error, ends the session, which also clears
                // queued speech; the loop keeps running until Stop.
                SetState(BotState::Ended);
                statistics_.Update([&](BotStatistics& s) { s.failure = error.what(); });
            }
        }
    }

    void VoiceBot::Receive()
    {
        Bytes buffer(kMaxDatagramSize);
        Bytes plaintext;
        while (!stopping_.load())
        {
            const host::net::Received received = socket_->ReceiveFrom(buffer);
            if (received.error != 0)
            {
                if (stopping_.load())
                {
                    break;
                }
                // The short pause keeps a lasting socket error from spinning the thread.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            std::lock_guard lock(mutex_);
            statistics_.Update([](BotStatistics& s) { ++s.received; });
            // Only IPv4 datagrams from the configured server endpoint are considered.
            if (!received.ipv4 || received.from != options_.server)
            {
                statistics_.Update([](BotStatistics& s) { ++s.droppedForeign; });
                continue;
            }
            std::uint64_t sequence = 0;
            if (OpenServerDatagram(options_.credentials.key, std::span(buffer.data(), received.size), plaintext,
                                   &sequence) != OpenStatus::Opened)
            {
                statistics_.Update([](BotStatistics& s) { ++s.droppedUnauthentic; });
                continue;
            }
            // Recorded before the stale check, so the list shows duplicates and reordering as they
            // arrived.
            arrived_.push_back(sequence);
            // Sequences must rise strictly, and lastReceived_ starts at 0, so a sequence of 0 is
            // always stale.
            if (sequence <= lastReceived_)
            {
                statistics_.Update([](BotStatistics& s) { ++s.droppedStale; });
                continue;
            }
            lastReceived_ = sequence;
            lastTraffic_ = Clock::now();
            const ServerMessage message = ReadServerMessage(plaintext);
            if (const auto* result = std::get_if<AuthenticationResultMessage>(&message))
            {
                // An answer changes state only while Authenticate waits on an unauthenticated bot;
                // any other answer is still recorded in statistics. On success the keepalive
                // tracking starts from clean.
                if (state_ == BotState::Unauthenticated && authenticating_)
                {
                    if (result->result == 0)
                    {
                        keepaliveOutstanding_ = false;
                        keepaliveMissed_ = 0;
                    }
                    SetState(result->result == 0 ? BotState::Authenticated : BotState::Refused);
                }
                statistics_.Update([&](BotStatistics& s) {
                    s.authenticationResult = result->result;
                    s.lastReceivedSequence = sequence;
                });
            }
            else if (std::holds_alternative<KeepaliveAnswerMessage>(message))
            {
                keepaliveOutstanding_ = false;
                keepaliveMissed_ = 0;
                statistics_.Update([&](BotStatistics& s) {
                    ++s.keepaliveAnswers;
                    s.lastReceivedSequence = sequence;
                });
            }
            else if (const auto* voice = std::get_if<PlayerVoiceMessage>(&message);
                     voice != nullptr && voice->frame.size() == voice->length)
            {
                heard_.push_back(HeardFrame{voice->playerId, voice->frameNumber, Bytes(voice->frame.begin(),
                                                                                      voice->frame.end())});
                statistics_.Update([&](BotStatistics& s) {
                    ++s.voiceHeard;
                    s.lastReceivedSequence = sequence;
                });
            }
            else
            {
                statistics_.Update([&](BotStatistics& s) {
                    ++s.droppedMalformed;
                    s.lastReceivedSequence = sequence;
                });
            }
            // Run is woken to replan, for instance after authenticating or once a keepalive is
            // answered.
            wake_.notify_all();
        }
    }
}
