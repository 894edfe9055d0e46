#pragma once

#include "Host/Public/UdpSocket.h"
#include "Shared/Voice/VoiceProtocol.h"
#include "Tools/VoiceServer/OutgoingLink.h"
#include "Tools/VoiceServer/Watched.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

// The reference voice server: a real peer of the client's voice transport on
// UDP, for tests, the simulator's scenarios and a community's own test setup.
// It is a reference, not a production server: it keeps every session in
// memory, relays every voice message to every other session, and can damage
// its own traffic on purpose.
//
//     VoiceServer server({.faults = {.loss = 0.1}, .seed = 7});
//     const Credentials credentials = server.IssueSession(12);
//     // ... hand them and server.Port() to a client, then:
//     server.WaitUntil([](const ServerStatistics& s) { return s.authenticated == 1; }, 2s);
//
// Session keys and tokens leave it only through IssueSession.
namespace voice::reference
{
    // What a game server hands a player for one voice session.
    struct Credentials
    {
        Key key{};
        Token token{};
    };

    // The same as the hexadecimal texts a game server sends on: 64 and 32
    // lower-case characters.
    struct CredentialTexts
    {
        std::string key;
        std::string token;
    };

    // Why a received datagram changed nothing.
    enum class DropReason : std::uint8_t
    {
        Dead,          // the server plays dead
        NotOurs,       // no magic, or shorter than the client header
        NoSession,     // no session for the player id in its header
        Unauthentic,   // does not open with that session's key
        Replayed,      // sequence not above the last one accepted in the session
        Foreign,       // not an authentication request, and not from the session's authenticated endpoint
        Malformed,     // unknown or short message, or an Opus frame above 468 bytes
    };
    inline constexpr std::size_t kDropReasonCount = 7;
    std::string_view DropReasonName(DropReason reason) noexcept;

    // A message is counted before its answer or its relays go out: a peer
    // that holds the answer finds it counted.
    struct ServerStatistics
    {
        // Datagrams read from the socket.
        std::uint64_t received = 0;
        // Of those, opened with the key of the session their header names.
        std::uint64_t opened = 0;
        std::array<std::uint64_t, kDropReasonCount> dropped{};
        // Authentication requests answered with success, and with a failure.
        std::uint64_t authenticated = 0;
        std::uint64_t refused = 0;
        // Keepalives accepted, and answered.
        std::uint64_t keepalives = 0;
        std::uint64_t keepalivesAnswered = 0;
        // Voice messages accepted, and voice messages sent on to other sessions.
        std::uint64_t voiceReceived = 0;
        std::uint64_t voiceRelayed = 0;
        // Receives the socket failed (not counting the one that ends the server).
        std::uint64_t receiveErrors = 0;
        // What the sending side did: sent, lost, duplicated, reordered.
        LinkCounters link;

        std::uint64_t Dropped(DropReason reason) const noexcept
        {
            return dropped[static_cast<std::size_t>(reason)];
        }
        std::uint64_t DroppedTotal() const noexcept;
    };

    // One session as the server sees it.
    struct SessionView
    {
        bool authenticated = false;
        // The endpoint its authentication came from (when authenticated).
        host::net::Endpoint endpoint;
        // The highest sequence accepted from the client, 0 before any.
        std::uint64_t lastReceivedSequence = 0;
        // The sequence of the last datagram sealed for it, 0 before any.
        std::uint64_t lastSentSequence = 0;
    };

    class VoiceServer
    {
    public:
        struct Options
        {
            // Host byte order; 0 is every interface.
            std::uint32_t bindAddress = 0x7F000001;
            // 0: an ephemeral port (Port() tells which).
            std::uint16_t port = 0;
            Faults faults{};
            // Reads and drops every datagram, answers nothing.
            bool dead = false;
            bool answerKeepalives = true;
            // Seeds the fault decisions: the same seed, options and traffic
            // give the same faults.
            std::uint64_t seed = 1;
            // Told one line per session event (issued, authenticated,
            // refused, ended), from the thread that caused it; never a
            // secret. May be empty.
            std::function<void(std::string_view line)> log{};
        };

        // Binds and starts the receiving and sending threads. Throws
        // std::invalid_argument for bad options and std::runtime_error when
        // the socket cannot be bound.
        explicit VoiceServer(const Options& options);
        ~VoiceServer();
        VoiceServer(const VoiceServer&) = delete;
        VoiceServer& operator=(const VoiceServer&) = delete;

        std::uint16_t Port() const noexcept;
        // The bound address and port (0.0.0.0 when bound to every
        // interface: peers on this machine then use 127.0.0.1).
        host::net::Endpoint LocalEndpoint() const noexcept;

        // A new session for a player id (0 to 999, else std::out_of_range):
        // a fresh random key and token on every call, replacing any earlier
        // session of that id, which stops being accepted at once.
        Credentials IssueSession(std::uint16_t playerId);
        CredentialTexts IssueSessionTexts(std::uint16_t playerId);
        // Forgets a player's session; false when there was none.
        bool EndSession(std::uint16_t playerId);

        // Change the behaviour while running.
        void SetFaults(const Faults& faults);
        void SetDead(bool dead) noexcept;
        void SetAnswerKeepalives(bool answer) noexcept;

        // ---- Test hooks: traffic a client must survive -----------------
        // All go through the faults to the endpoint the session
        // authenticated from; false when the player has no authenticated
        // session (or the sequence is not above the last one used).

        // `message` sealed with the session's key and next sequence.
        bool SendMessage(std::uint16_t playerId, std::span<const std::uint8_t> message);
        // Sealed with a chosen sequence, which must be above every one
        // used in the session (a gap); the session continues after it.
        bool SendMessageAt(std::uint16_t playerId, std::uint64_t sequence, std::span<const std::uint8_t> message);
        // The last datagram sealed for the session, once more, unchanged.
        bool ReplayLastDatagram(std::uint16_t playerId);
        // Bytes as they are.
        bool SendRaw(std::uint16_t playerId, std::span<const std::uint8_t> bytes);

        // ---- Observers -----------------------------------------------
        ServerStatistics Statistics() const;
        // Waits until `condition` holds for the statistics (tested at once
        // and after every change); false on timeout.
        bool WaitUntil(const std::function<bool(const ServerStatistics&)>& condition,
                       std::chrono::milliseconds timeout) const;
        std::optional<SessionView> Session(std::uint16_t playerId) const;

        // Stops the threads and closes the socket; idempotent.
        void Stop();

    private:
        struct SessionState
        {
            Credentials credentials;
            std::optional<host::net::Endpoint> endpoint;
            std::uint64_t lastReceived = 0;
            std::uint64_t lastSent = 0;
            Bytes lastDatagram;
        };

        void Receive();
        void Handle(std::span<const std::uint8_t> datagram, const host::net::Endpoint& from);
        void Drop(DropReason reason);
        // Seals for the session and sends to `to`; the caller holds sessionsMutex_.
        void SealAndSend(SessionState& session, const host::net::Endpoint& to, std::span<const std::uint8_t> message,
                         std::uint64_t sequence = 0);
        SessionState* AuthenticatedSession(std::uint16_t playerId);
        void Log(const std::string& line) const;

        Options options_;
        std::unique_ptr<host::net::IUdpSocket> socket_;
        std::atomic<bool> dead_;
        std::atomic<bool> answerKeepalives_;
        Watched<ServerStatistics> statistics_;
        std::unique_ptr<OutgoingLink> link_;

        mutable std::mutex sessionsMutex_;
        std::unordered_map<std::uint16_t, SessionState> sessions_;

        std::mutex stopMutex_;
        std::atomic<bool> stopping_{false};
        std::thread receiver_;
    };
}
