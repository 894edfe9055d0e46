#pragma once

#include "Client/Private/Game/SAMP/ServerMessageSinks.h"
#include "Client/Private/Voice/KeepaliveTimer.h"
#include "Client/Private/Voice/VoiceObserver.h"
#include "Host/Public/UdpSocket.h"
#include "Shared/Voice/VoiceProtocol.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <thread>
#include <vector>

// Voice chat's connection to its voice server: the session the game server
// hands out, the authentication, the keepalives, and every datagram both
// ways, sealed with the session's key.
//
//   0 idle -> 1 requested (game server asked) -> 2 authenticating -> 3 authenticated
//
// 1 falls back to 0 when the game server does not answer within 5 s (a new
// request 2 s later), 2 the same when the voice server does not; a failed
// authentication or a lost server go back to 0 with a new request 5 s later,
// an init failure reported by the game server 10 s later. New session data
// moves to 2 from any state.
class VoiceTransport
{
public:
    enum State : std::uint32_t
    {
        kIdle = 0,
        kRequested = 1,
        kAuthenticating = 2,
        kAuthenticated = 3,
    };

    static constexpr std::uint32_t kAnswerTimeMs = 5000;
    static constexpr std::uint32_t kRetryAfterTimeoutMs = 2000;
    static constexpr std::uint32_t kRetryAfterFailureMs = 5000;
    static constexpr std::uint32_t kRetryAfterInitFailureMs = 10000;
    static constexpr std::chrono::milliseconds kKeepalivePeriod{50};
    static constexpr std::chrono::milliseconds kReadRetryTime{200};
    // What the client ever sends fits: a voice message and its overhead.
    static constexpr std::size_t kLargestDatagram = 1024;

    struct Dependencies
    {
        // A voice frame of player `id` arrived (receive thread).
        std::function<void(std::uint16_t id, std::uint32_t frameNumber, std::span<const std::uint8_t> frame)> voice;
        // The local player's SA:MP id, which every datagram carries.
        std::function<std::uint16_t()> localPlayerId;
        // The system's millisecond clock the request timers run on.
        std::function<std::uint32_t()> nowMs;
    };

    explicit VoiceTransport(Dependencies dependencies);
    ~VoiceTransport();
    VoiceTransport(const VoiceTransport&) = delete;
    VoiceTransport& operator=(const VoiceTransport&) = delete;

    // The socket on 0.0.0.0, an ephemeral port; false with the socket error.
    bool OpenSocket(std::uint32_t& error);
    // The receive and the keepalive thread; both run until Stop.
    void StartReceiving();
    void StartKeepalive();
    // Ends both threads and closes the socket.
    void Stop();

    // Once per game frame while SA:MP's net game exists: asks the game server
    // for a session when it is time (`request` sends the request), and gives
    // up on an unanswered one.
    void Update(bool connected, const std::function<void()>& request);

    // The game server's session data, its init failure.
    void StartSession(const IVoiceChatSink::Session& session);
    void InitFailed(std::uint8_t code);

    // Seals `message` with the next sequence number and sends it to the voice
    // server. False when there is no socket or the send failed.
    bool Send(std::span<const std::uint8_t> message);

    // The receive path, for one datagram from `from`.
    void HandleDatagram(std::span<const std::uint8_t> datagram, const host::net::Received& from);
    // One pass of the keepalive thread.
    void KeepalivePass(VoiceClock::time_point now);

    std::uint32_t GetState() const noexcept
    {
        return state_;
    }
    std::uint64_t NextSequence() const noexcept
    {
        return sequence_;
    }
    std::uint16_t LocalPort() const;

    void SetObserver(IVoiceObserver* observer) noexcept
    {
        observer_ = observer;
    }

private:
    void SetState(std::uint32_t state);
    void Retry(std::uint32_t afterMs);
    void Receive();
    void KeepAlive();
    void Dispatch(std::span<const std::uint8_t> message, std::uint64_t sequence, std::size_t length);
    // Tells the observer what became of a received datagram (`why` empty: taken).
    void Report(std::uint8_t type, std::uint64_t sequence, std::size_t length, std::string_view why);

    Dependencies dependencies_;
    std::unique_ptr<host::net::IUdpSocket> socket_;

    std::atomic<std::uint32_t> state_{kIdle};
    std::atomic<std::uint32_t> nextRequestMs_{0};
    std::atomic<std::uint32_t> deadlineMs_{0};

    // The session: the endpoint, the key and the sequence change together.
    mutable std::shared_mutex sessionMutex_;
    host::net::Endpoint endpoint_;
    voice::Key key_{};
    std::atomic<std::uint64_t> sequence_{1};

    std::mutex keepaliveMutex_;
    KeepaliveTimer keepalive_;

    std::atomic<IVoiceObserver*> observer_{nullptr};
    std::atomic<bool> stopping_{false};
    std::thread receiver_;
    std::thread keeper_;
    // The receive thread's plaintext.
    std::vector<std::uint8_t> plaintext_;
};
