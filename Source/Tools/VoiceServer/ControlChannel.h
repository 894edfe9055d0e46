#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

// The reference server's control channel: a line protocol on TCP through
// which a game server's script obtains voice credentials for its players.
// Handing credentials out is its job, so it listens on the loopback
// interface only (127.0.0.1), never on another: every process on the
// machine can use it, and nothing outside the machine can.
//
//     session <id>   ->  <id> <key: 64 hex characters> <token: 32 hex characters>
//     end <id>       ->  ended <id>
//     stats          ->  received <n> opened <n> dropped <n> authenticated <n> refused <n> relayed <n>
//     anything else  ->  error <what is wrong>
//
// Lines end with "\n" ("\r\n" is taken too); each request gets one answer
// line. A line longer than kMaxControlLine ends the connection after an
// error answer.
namespace voice::reference
{
    class VoiceServer;

    inline constexpr std::size_t kMaxControlLine = 128;
    inline constexpr std::size_t kMaxControlConnections = 16;

    // The answer to one request line (without its line end).
    std::string AnswerControlLine(VoiceServer& server, std::string_view line);

    class ControlChannel
    {
    public:
        // Answers one request line, without line ends on either side.
        using Handler = std::function<std::string(std::string_view line)>;

        // Listens on 127.0.0.1:`port` (0: an ephemeral port) and serves
        // connections on a thread of its own. Throws std::runtime_error
        // when it cannot listen.
        ControlChannel(std::uint16_t port, Handler handler);
        ~ControlChannel();
        ControlChannel(const ControlChannel&) = delete;
        ControlChannel& operator=(const ControlChannel&) = delete;

        std::uint16_t Port() const noexcept
        {
            return port_;
        }

        // Closes every connection and joins the thread; idempotent.
        void Stop();

    private:
        void Run();

        Handler handler_;
        int listener_ = -1;
        int wakeRead_ = -1;
        int wakeWrite_ = -1;
        std::uint16_t port_ = 0;
        std::atomic<bool> stopping_{false};
        std::thread thread_;
    };
}
