/*
 * Runs the link to the voice server. Update, driven by the game frame, asks the game server for a
 * session and gives up on late answers. StartSession installs the endpoint, key and sequence and
 * sends the authentication request. A receive thread opens and dispatches each server datagram,
 * while a keepalive thread drives a KeepaliveTimer. The state is one atomic value that each step
 * reads once; the session fields sit behind a shared mutex that only StartSession takes
 * exclusively, and the timer sits behind its own mutex.
 */
#include "Client/Private/Voice/VoiceTransport.h"

#include "Host/Public/Boundary.h"
#include "Host/Public/Threads.h"
#include "Shared/Public/Logger.h"

#include <array>
#include <variant>

namespace
{
    // Lets std::visit take one lambda per message type, with a generic lambda catching the rest.
    template <class... Ts>
    struct Overloaded : Ts...
    {
        using Ts::operator()...;
    };

    template <class... Ts>
    Overloaded(Ts...) -> Overloaded<Ts...>;

    std::uint8_t MessageType(std::span<const std::uint8_t> message)
    {
        return message.empty() ? 0 : message[0];
    }
}

VoiceTransport::VoiceTransport(Dependencies dependencies) : dependencies_(std::move(dependencies))
{
    // Reserved once for the largest datagram, so the receive thread's opens can reuse its storage.
    plaintext_.reserve(voice::kMaxDatagramSize);
}

VoiceTransport::~VoiceTransport()
{
    Stop();
}

bool VoiceTransport::OpenSocket(std::uint32_t& error)
{
    socket_ = host::net::OpenUdpSocket(0, 0, error);
    return socket_ != nullptr;
}

std::uint16_t VoiceTransport::LocalPort() const
{
    return socket_ ? socket_->LocalPort() : 0;
}

void VoiceTransport::StartReceiving()
{
    receiver_ = std::thread([this] { host::boundary::Enter([this] { Receive(); }); });
}

void VoiceTransport::StartKeepalive()
{
    keeper_ = std::thread([this] { host::boundary::Enter([this] { KeepAlive(); }); });
}

void VoiceTransport::Stop()
{
    // Set first, because each thread checks it after its sleep or its read returns and then exits.
    stopping_ = true;
    if (socket_)
    {
        // The socket is shut down before the joins, because the receive thread waits in
        // ReceiveFrom.
        socket_->Shutdown();
    }
    if (receiver_.joinable())
    {
        receiver_.join();
    }
    if (keeper_.joinable())
    {
        keeper_.join();
    }
}

void VoiceTransport::SetState(std::uint32_t state)
{
    // exchange answers the old state, so the observer hears only real changes, once each.
    const std::uint32_t previous = state_.exchange(state);
    // observer_ is loaded once, so a concurrent SetObserver cannot change it between the check and
    // the call.
    if (IVoiceObserver* observer = observer_; observer != nullptr && previous != state)
    {
        observer->StateChanged(previous, state);
    }
}

void VoiceTransport::Retry(std::uint32_t afterMs)
{
    // The next request time is written before the state returns to idle, so Update, which reads
    // the state first, sees the new time.
    nextRequestMs_ = dependencies_.nowMs() + afterMs;
    SetState(kIdle);
}

void VoiceTransport::Update(bool connected, const std::function<void()>& request)
{
    const std::uint32_t now = dependencies_.nowMs();
    const std::uint32_t state = state_;
    // Times wrap at 2^32 ms, so they are compared by their signed difference. For example, now 5
    // against a due time of 0xFFFFFFF0 gives 21, which counts as due.
    if (state == kIdle && connected && static_cast<std::int32_t>(now - nextRequestMs_) >= 0)
    {
        LOG_DEBUG("Sending voice init request");
        request();
        deadlineMs_ = now + kAnswerTimeMs;
        SetState(kRequested);
    }
    else if ((state == kRequested || state == kAuthenticating) &&
             static_cast<std::int32_t>(now - deadlineMs_) >= 0)
    {
        // The voice server's silence is treated as the game server's.
        LOG_DEBUG("Voice chat init timeout");
        Retry(kRetryAfterTimeoutMs);
    }
}

void VoiceTransport::InitFailed(std::uint8_t code)
{
    LOG_ERROR("Voice chat init failed: {}", code);
    Retry(kRetryAfterInitFailureMs);
}

void VoiceTransport::StartSession(const IVoiceChatSink::Session& session)
{
    LOG_INFO("Voice chat server is {}:{}", session.address, session.port);
    std::uint32_t address = 0;
    if (!host::net::ParseIPv4(session.address, address))
    {
        // inet_addr's answer for text that is no address.
        address = 0xFFFFFFFF;
    }
    {
        std::unique_lock lock(sessionMutex_);
        endpoint_ = {address, session.port};
        // The key, endpoint and sequence are replaced under the exclusive lock, so Send and the
        // receive thread never see a mix of two sessions. Numbering restarts at 1.
        key_ = voice::DecodeCredential<voice::kKeySize>(std::span<const std::uint8_t, 64>(session.credentialA));
        sequence_ = 1;
    }
    // The deadline is set before the state, so Update never pairs Authenticating with an old
    // deadline.
    deadlineMs_ = dependencies_.nowMs() + kAnswerTimeMs;
    SetState(kAuthenticating);
    voice::Token token = voice::DecodeCredential<voice::kTokenSize>(std::span<const std::uint8_t, 32>(session.credentialB));
    const voice::Bytes request = voice::AuthenticationRequest(token);
    Send(request);
    // The decoded token is zeroed once the request has been built and sent.
    std::fill(token.begin(), token.end(), std::uint8_t{0});
}

bool VoiceTransport::Send(std::span<const std::uint8_t> message)
{
    std::array<std::uint8_t, kLargestDatagram> datagram;
    // A message that is too large is refused before a sequence number is used.
    if (message.size() + voice::kClientOverhead > datagram.size())
    {
        return false;
    }
    std::size_t length = 0;
    std::uint64_t sequence = 0;
    host::net::Endpoint to;
    {
        std::shared_lock lock(sessionMutex_);
        // The shared lock lets senders run together while keeping StartSession out. sequence_ is
        // atomic, so two senders still get distinct numbers.
        sequence = sequence_++;
        to = endpoint_;
        length = voice::SealClientDatagram(key_, sequence, dependencies_.localPlayerId(), message, datagram);
    }
    const bool sent = socket_ && socket_->SendTo(to, std::span(datagram.data(), length));
    if (IVoiceObserver* observer = observer_; observer != nullptr && sent)
    {
        observer->DatagramSent(MessageType(message), sequence, length);
    }
    std::lock_guard lock(keepaliveMutex_);
    // The send time is recorded whether or not the datagram left.
    keepalive_.DatagramSent(VoiceClock::now());
    return sent;
}

void VoiceTransport::Receive()
{
    std::vector<std::uint8_t> buffer(voice::kMaxDatagramSize);
    while (!stopping_)
    {
        const host::net::Received received = socket_->ReceiveFrom(buffer);
        // Checked again after the read returns, so nothing is handled once Stop has begun.
        if (stopping_)
        {
            return;
        }
        if (received.error != 0)
        {
            LOG_ERROR("Failed to read: 0x{:08X}", received.error);
            std::this_thread::sleep_for(kReadRetryTime);
            continue;
        }
        HandleDatagram(std::span(buffer.data(), received.size), received);
    }
}

void VoiceTransport::Report(std::uint8_t type, std::uint64_t sequence, std::size_t length, std::string_view why)
{
    if (IVoiceObserver* observer = observer_; observer != nullptr)
    {
        observer->DatagramReceived(type, sequence, length, why);
    }
}

void VoiceTransport::HandleDatagram(std::span<const std::uint8_t> datagram, const host::net::Received& from)
{
    const std::uint32_t state = state_;
    // Datagrams are read only while a session exists; otherwise they are dropped without a report.
    if (state != kAuthenticating && state != kAuthenticated)
    {
        return;
    }
    if (!from.ipv4)
    {
        LOG_DEBUG("not ipv4");
        Report(0, 0, datagram.size(), "not_ipv4");
        return;
    }
    std::uint64_t sequence = 0;
    voice::OpenStatus status;
    {
        std::shared_lock lock(sessionMutex_);
        // The source check and the open happen under one shared lock, so the key used belongs to
        // the endpoint that was checked.
        if (from.from != endpoint_)
        {
            LOG_DEBUG("Not vc server addr");
            Report(0, 0, datagram.size(), "not_server");
            return;
        }
        status = voice::OpenServerDatagram(key_, datagram, plaintext_, &sequence);
    }
    if (status == voice::OpenStatus::BadMagic)
    {
        Report(0, 0, datagram.size(), "bad_magic");
        return;
    }
    if (status != voice::OpenStatus::Opened)
    {
        LOG_DEBUG("Failed to decrypt packet");
        Report(0, 0, datagram.size(), "unauthentic");
        return;
    }
    {
        std::lock_guard lock(keepaliveMutex_);
        // Only a datagram that opened with the key counts for the keepalive timer as a sign of
        // life from the server.
        keepalive_.DatagramReceived(VoiceClock::now());
    }
    Dispatch(plaintext_, sequence, datagram.size());
}

void VoiceTransport::Dispatch(std::span<const std::uint8_t> message, std::uint64_t sequence, std::size_t length)
{
    const std::uint8_t type = MessageType(message);
    // The state is read once, so every handler judges against the same value.
    const std::uint32_t state = state_;
    std::visit(
        Overloaded{
            [&](const voice::AuthenticationResultMessage& result) {
                if (state != kAuthenticating)
                {
                    Report(type, sequence, length, "ignored");
                    return;
                }
                Report(type, sequence, length, {});
                // Result 0 is success; any other value restarts the request cycle 5 s later.
                if (result.result == 0)
                {
                    LOG_INFO("Voice authentication success");
                    {
                        std::lock_guard lock(keepaliveMutex_);
                        // The timer restarts before the state turns authenticated, so the
                        // keepalive thread's first pass starts from a fresh timer.
                        keepalive_.Restart(VoiceClock::now());
                    }
                    SetState(kAuthenticated);
                }
                else
                {
                    LOG_ERROR("Voice authentication failed");
                    Retry(kRetryAfterFailureMs);
                }
            },
            [&](const voice::KeepaliveAnswerMessage&) {
                if (state != kAuthenticated)
                {
                    Report(type, sequence, length, "ignored");
                    return;
                }
                Report(type, sequence, length, {});
                std::lock_guard lock(keepaliveMutex_);
                keepalive_.AnswerReceived();
            },
            [&](const voice::PlayerVoiceMessage& voice) {
                if (state != kAuthenticated)
                {
                    Report(type, sequence, length, "ignored");
                    return;
                }
                // The declared length and the player id are bounded, and the frame must then hold
                // exactly that many bytes, before the voice callback sees it.
                if (voice.length > voice::kMaxOpusFrameSize || voice.playerId >= voice::kMaxPlayers)
                {
                    Report(type, sequence, length, "out_of_range");
                    return;
                }
                if (voice.frame.size() != voice.length)
                {
                    Report(type, sequence, length, "truncated");
                    return;
                }
                Report(type, sequence, length, {});
                dependencies_.voice(voice.playerId, voice.frameNumber, voice.frame);
            },
            [&](const auto&) { Report(type, sequence, length, "ignored"); },
        },
        voice::ReadServerMessage(message));
}

void VoiceTransport::KeepAlive()
{
    while (!stopping_)
    {
        // The sleep comes first, so a pass happens at most every 50 ms and Stop may wait up to one
        // period for the join.
        std::this_thread::sleep_for(kKeepalivePeriod);
        if (state_ == kAuthenticated)
        {
            KeepalivePass(VoiceClock::now());
        }
    }
}

void VoiceTransport::KeepalivePass(VoiceClock::time_point now)
{
    {
        std::lock_guard lock(keepaliveMutex_);
        // Pass decides the step under the lock; a lost server restarts the cycle, with the state
        // going back to idle.
        switch (keepalive_.Pass(now))
        {
        case KeepaliveTimer::Step::Wait:
            return;
        case KeepaliveTimer::Step::Lost:
            LOG_ERROR("Lost connection to the voice server (>5 keepalives missed)");
            Retry(kRetryAfterFailureMs);
            return;
        case KeepaliveTimer::Step::SendKeepalive:
            break;
        }
    }
    // The lock is released before Send, which takes keepaliveMutex_ itself; std::mutex is not
    // recursive, so still holding it would deadlock.
    Send(voice::KeepaliveMessage());
    std::lock_guard lock(keepaliveMutex_);
    keepalive_.KeepaliveSent(now);
}
