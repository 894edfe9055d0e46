/*
 * Runs a UDP voice relay that hands out per-player sessions and checks every client datagram
 * before anything changes. A receiving thread reads datagrams and passes each to Handle. Handle
 * finds the session by the header's player id, opens the datagram with that session's key, rejects
 * old sequences, and then authenticates, answers keepalives or relays voice. All session state
 * sits behind sessionsMutex_, and statistics are updated while that lock may be held. Every
 * outgoing datagram is sealed by SealAndSend and goes out through the OutgoingLink.
 */
#include "Tools/VoiceServer/VoiceServer.h"

#include "Tools/VoiceServer/CredentialText.h"
#include "Tools/VoiceServer/EndpointText.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace voice::reference
{
    namespace
    {
        // The authentication result for a token that does not match.
        constexpr std::uint8_t kWrongToken = 1;

        void CheckPlayerId(std::uint16_t playerId)
        {
            if (playerId >= kMaxPlayers)
            {
                throw std::out_of_range("a player id is 0 to 999");
            }
        }
    }

    std::string_view DropReasonName(DropReason reason) noexcept
    {
        switch (reason)
        {
        case DropReason::Dead:
            return "dead";
        case DropReason::NotOurs:
            return "not ours";
        case DropReason::NoSession:
            return "no session";
        case DropReason::Unauthentic:
            return "unauthentic";
        case DropReason::Replayed:
            return "replayed";
        case DropReason::Foreign:
            return "foreign";
        case DropReason::Malformed:
            return "malformed";
        }
        // Reached only by a value outside the enumerators, such as a cast integer.
        return "?";
    }

    std::uint64_t ServerStatistics::DroppedTotal() const noexcept
    {
        // The uint64_t initial value sets the accumulator type, so the sum runs in 64 bits and not
        // in int.
        return std::accumulate(dropped.begin(), dropped.end(), std::uint64_t{0});
    }

    VoiceServer::VoiceServer(const Options& options)
        : options_(options), dead_(options.dead), answerKeepalives_(options.answerKeepalives)
    {
        // Faults are checked before the socket is opened, so bad options throw before anything is
        // bound.
        CheckFaults(options.faults);
        std::uint32_t error = 0;
        socket_ = host::net::OpenUdpSocket(options.bindAddress, options.port, error);
        if (!socket_)
        {
            throw std::runtime_error("cannot bind the voice socket to " +
                                     FormatEndpoint({options.bindAddress, options.port}) + ": " +
                                     std::strerror(static_cast<int>(error)));
        }
        // Counter changes from the link are folded into statistics_, so waiters in WaitUntil also
        // wake on sending-side changes.
        link_ = std::make_unique<OutgoingLink>(*socket_, options.faults, options.seed,
                                               [this](const std::function<void(LinkCounters&)>& change) {
                                                   statistics_.Update([&](ServerStatistics& s) { change(s.link); });
                                               });
        // The receiver starts last because it reads socket_, link_ and statistics_, and these must
        // already exist.
        receiver_ = std::thread([this] { Receive(); });
    }

    VoiceServer::~VoiceServer()
    {
        Stop();
    }

    void VoiceServer::Stop()
    {
        std::lock_guard lock(stopMutex_);
        // Set before the socket is shut down, so the receive error this causes ends the loop
        // instead of being counted as a receive error.
        stopping_.store(true);
        socket_->Shutdown();
        if (receiver_.joinable())
        {
            receiver_.join();
        }
        // Runs only after the receiver has been joined, so Handle can no longer be sending through
        // the link.
        link_->Stop();
    }

    std::uint16_t VoiceServer::Port() const noexcept
    {
        // Gives the port actually bound, which resolves an Options port of 0 to the ephemeral one.
        return socket_->LocalPort();
    }

    host::net::Endpoint VoiceServer::LocalEndpoint() const noexcept
    {
        return {options_.bindAddress, socket_->LocalPort()};
    }

    Credentials VoiceServer::IssueSession(std::uint16_t playerId)
    {
        CheckPlayerId(playerId);
        SessionState session;
        RandomBytes(session.credentials.key);
        RandomBytes(session.credentials.token);
        // The copy is taken before the move, because the session itself goes into the map.
        const Credentials credentials = session.credentials;
        {
            std::lock_guard lock(sessionsMutex_);
            // Replacing an existing entry also resets its endpoint and both sequences, so the old
            // client is no longer accepted.
            sessions_.insert_or_assign(playerId, std::move(session));
        }
        Log("player " + std::to_string(playerId) + ": session issued");
        return credentials;
    }

    CredentialTexts VoiceServer::IssueSessionTexts(std::uint16_t playerId)
    {
        Credentials credentials = IssueSession(playerId);
        CredentialTexts texts = FormatCredentials(credentials);
        // Zeroes the binary copy once the texts exist, so this copy of the key does not linger on
        // the stack.
        sodium_memzero(&credentials, sizeof(credentials));
        return texts;
    }

    bool VoiceServer::EndSession(std::uint16_t playerId)
    {
        bool ended = false;
        {
            std::lock_guard lock(sessionsMutex_);
            ended = sessions_.erase(playerId) != 0;
        }
        if (ended)
        {
            Log("player " + std::to_string(playerId) + ": session ended");
        }
        return ended;
    }

    void VoiceServer::SetFaults(const Faults& faults)
    {
        link_->SetFaults(faults);
    }

    void VoiceServer::SetDead(bool dead) noexcept
    {
        dead_.store(dead);
    }

    void VoiceServer::SetAnswerKeepalives(bool answer) noexcept
    {
        answerKeepalives_.store(answer);
    }

    ServerStatistics VoiceServer::Statistics() const
    {
        return statistics_.Get();
    }

    bool VoiceServer::WaitUntil(const std::function<bool(const ServerStatistics&)>& condition,
                                std::chrono::milliseconds timeout) const
    {
        return statistics_.WaitUntil(condition, timeout);
    }

    std::optional<SessionView> VoiceServer::Session(std::uint16_t playerId) const
    {
        std::lock_guard lock(sessionsMutex_);
        const auto found = sessions_.find(playerId);
        if (found == sessions_.end())
        {
            return std::nullopt;
        }
        const SessionState& session = found->second;
        // An unauthenticated session reports a default endpoint, with authenticated set to false.
        return SessionView{session.endpoint.has_value(), session.endpoint.value_or(host::net::Endpoint{}),
                           session.lastReceived, session.lastSent};
    }

    // The caller must hold sessionsMutex_, and the returned pointer is used only while it is held;
    // without an authenticated endpoint there is nowhere to send.
    VoiceServer::SessionState* VoiceServer::AuthenticatedSession(std::uint16_t playerId)
    {
        const auto found = sessions_.find(playerId);
        if (found == sessions_.end() || !found->second.endpoint)
        {
            return nullptr;
        }
        return &found->second;
    }

    bool VoiceServer::SendMessage(std::uint16_t playerId, std::span<const std::uint8_t> message)
    {
        std::lock_guard lock(sessionsMutex_);
        SessionState* session = AuthenticatedSession(playerId);
        if (session == nullptr)
        {
            return false;
        }
        // Passes no sequence, so SealAndSend takes lastSent plus one.
        SealAndSend(*session, *session->endpoint, message);
        return true;
    }

    bool VoiceServer::SendMessageAt(std::uint16_t playerId, std::uint64_t sequence,
                                    std::span<const std::uint8_t> message)
    {
        std::lock_guard lock(sessionsMutex_);
        SessionState* session = AuthenticatedSession(playerId);
        // A sequence already used would seal a second message under the
        // same nonce.
        if (session == nullptr || sequence <= session->lastSent)
        {
            return false;
        }
        // For example, with lastSent 4 and sequence 9, the datagram carries 9 and the next
        // SendMessage seals with 10.
        SealAndSend(*session, *session->endpoint, message, sequence);
        return true;
    }

    bool VoiceServer::ReplayLastDatagram(std::uint16_t playerId)
    {
        std::lock_guard lock(sessionsMutex_);
        SessionState* session = AuthenticatedSession(playerId);
        if (session == nullptr || session->lastDatagram.empty())
        {
            return false;
        }
        // Sends the stored bytes again without touching lastSent, so the copy carries a sequence
        // the client has already seen.
        link_->Send(*session->endpoint, session->lastDatagram);
        return true;
    }

    bool VoiceServer::SendRaw(std::uint16_t playerId, std::span<const std::uint8_t> bytes)
    {
        std::lock_guard lock(sessionsMutex_);
        SessionState* session = AuthenticatedSession(playerId);
        if (session == nullptr)
        {
            return false;
        }
        // The bytes are copied, because the link is handed its own Bytes and the span only lives
        // for this call.
        link_->Send(*session->endpoint, Bytes(bytes.begin(), bytes.end()));
        return true;
    }

    void VoiceServer::SealAndSend(SessionState& session, const host::net::Endpoint& to,
                                  std::span<const std::uint8_t> message, std::uint64_t sequence)
    {
        // A sequence of 0 means the next one in order; any other value becomes the new lastSent.
        session.lastSent = sequence != 0 ? sequence : session.lastSent + 1;
        session.lastDatagram = SealServerDatagram(session.credentials.key, session.lastSent, message);
        link_->Send(to, session.lastDatagram);
    }

    void VoiceServer::Drop(DropReason reason)
    {
        // The enum value is the array index, which needs kDropReasonCount to match the number of
        // enumerators.
        statistics_.Update([&](ServerStatistics& s) { ++s.dropped[static_cast<std::size_t>(reason)]; });
    }

    void VoiceServer::Log(const std::string& line) const
    {
        if (options_.log)
        {
            options_.log(line);
        }
    }

    void VoiceServer::Receive()
    {
        // A single buffer of the largest datagram size is reused, and only the first received.size
        // bytes are handed on.
        Bytes buffer(kMaxDatagramSize);
        while (!stopping_.load())
        {
            const host::net::Received received = socket_->ReceiveFrom(buffer);
            if (received.error != 0)
            {
                // The shutdown from Stop shows up here as an error, and this check keeps it out of
                // receiveErrors.
                if (stopping_.load())
                {
                    break;
                }
                statistics_.Update([](ServerStatistics& s) { ++s.receiveErrors; });
                // A failing socket must not turn this into a busy loop.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            // This thread is the server: nothing a peer sends may end it.
            try
            {
                statistics_.Update([](ServerStatistics& s) { ++s.received; });
                // Only IPv4 peers are handled; anything else is counted as not ours.
                if (!received.ipv4)
                {
                    Drop(DropReason::NotOurs);
                    continue;
                }
                // received.size bytes of the reused buffer are handed on, never the whole buffer.
                Handle(std::span<const std::uint8_t>(buffer.data(), received.size), received.from);
            }
            catch (const std::exception& error)
            {
                // Any exception ends the handling of this one datagram only; the loop then reads
                // the next.
                Log(std::string("a datagram could not be handled: ") + error.what());
            }
        }
    }

    void VoiceServer::Handle(std::span<const std::uint8_t> datagram, const host::net::Endpoint& from)
    {
        if (dead_.load())
        {
            Drop(DropReason::Dead);
            return;
        }
        // The header is read before anything is authenticated; its player id only picks the key to
        // try.
        const std::optional<ClientHeader> header = PeekClientHeader(datagram);
        if (!header)
        {
            Drop(DropReason::NotOurs);
            return;
        }
        std::string logLine;
        {
            std::lock_guard lock(sessionsMutex_);
            const auto found = sessions_.find(header->playerId);
            if (found == sessions_.end())
            {
                Drop(DropReason::NoSession);
                return;
            }
            SessionState& session = found->second;
            Bytes plaintext;
            // A wrong key, damaged bytes or a header naming another player all fail here, before
            // any session state changes.
            if (OpenClientDatagram(session.credentials.key, datagram, plaintext) != OpenStatus::Opened)
            {
                Drop(DropReason::Unauthentic);
                return;
            }
            statistics_.Update([](ServerStatistics& s) { ++s.opened; });
            // Checked only after opening, so forged datagrams are counted as unauthentic and never
            // as replayed; a sequence equal to the last accepted one is refused too.
            if (header->sequence <= session.lastReceived)
            {
                Drop(DropReason::Replayed);
                return;
            }

            const ClientMessage message = ReadClientMessage(plaintext);
            if (const auto* request = std::get_if<AuthenticationRequestMessage>(&message))
            {
                // Only the key's holder can have sealed it: its sequence
                // counts even when the token is wrong, so it cannot be
                // replayed for another answer.
                session.lastReceived = header->sequence;
                const bool match = sodium_memcmp(request->token.data(), session.credentials.token.data(),
                                                 kTokenSize) == 0;
                if (match)
                {
                    session.endpoint = from;
                }
                // Counted before the answer goes out, so that a peer holding
                // the answer finds it counted.
                statistics_.Update([&](ServerStatistics& s) { ++(match ? s.authenticated : s.refused); });
                SealAndSend(session, from, AuthenticationResult(match ? 0 : kWrongToken));
                logLine = "player " + std::to_string(header->playerId) +
                          (match ? ": authenticated from " : ": wrong token from ") + FormatEndpoint(from);
            }
            else if (!session.endpoint || *session.endpoint != from)
            {
                // Whoever sent it, it must not move the session's sequence:
                // a copy raced in from elsewhere would shut the client out.
                Drop(DropReason::Foreign);
                return;
            }
            else
            {
                // At most one of keepalive and voice is true; any other message kind, or a frame
                // above kMaxOpusFrameSize, is malformed and leaves the sequence unchanged.
                const bool keepalive = std::holds_alternative<KeepaliveMessageRead>(message);
                const auto* voice = std::get_if<ClientVoice>(&message);
                if (!keepalive && (voice == nullptr || voice->frame.size() > kMaxOpusFrameSize))
                {
                    Drop(DropReason::Malformed);
                    return;
                }
                // Advanced only once the message is known to be valid and from the authenticated
                // endpoint.
                session.lastReceived = header->sequence;
                if (keepalive)
                {
                    const bool answer = answerKeepalives_.load();
                    statistics_.Update([&](ServerStatistics& s) {
                        ++s.keepalives;
                        s.keepalivesAnswered += answer ? 1 : 0;
                    });
                    if (answer)
                    {
                        SealAndSend(session, from, KeepaliveAnswer());
                    }
                }
                else
                {
                    // A listener is every other session that has authenticated; the sender and
                    // sessions still waiting for authentication get nothing.
                    const auto listens = [&](const auto& entry) {
                        return entry.first != header->playerId && entry.second.endpoint.has_value();
                    };
                    // For example, with players 1, 2 and 3 authenticated and player 4 not, a voice
                    // message from 1 counts 2 relays and is sealed separately for 2 and 3.
                    const auto relays = std::count_if(sessions_.begin(), sessions_.end(), listens);
                    statistics_.Update([&](ServerStatistics& s) {
                        ++s.voiceReceived;
                        s.voiceRelayed += static_cast<std::uint64_t>(relays);
                    });
                    // Built once, then sealed per listener with that listener's own key and next
                    // sequence.
                    const Bytes relayed = ServerVoiceMessage(header->playerId, voice->frameNumber, voice->frame);
                    for (auto& entry : sessions_)
                    {
                        if (listens(entry))
                        {
                            SealAndSend(entry.second, *entry.second.endpoint, relayed);
                        }
                    }
                }
            }
        }
        // Logged after sessionsMutex_ is released, so the log callback never runs while the
        // session lock is held.
        if (!logLine.empty())
        {
            Log(logLine);
        }
    }
}
