/*
 * Serves the control protocol. A thread of ControlChannel polls a loopback TCP listener, a wake-up
 * pipe and its open clients, cuts each client's bytes into lines and writes back one answer per
 * line from the handler. AnswerControlLine is the handler the serve command plugs in: it parses
 * one line and turns it into calls on VoiceServer. The constructor opens every descriptor before
 * the thread starts. Stop wakes the thread through the pipe, so poll needs no timeout.
 */
#include "Tools/VoiceServer/ControlChannel.h"

#include "Tools/VoiceServer/VoiceServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace voice::reference
{
    namespace
    {
        // Named in the answer to any line that matches no command.
        constexpr std::string_view kCommands = "session <id>, end <id>, stats";

        // Strips spaces and tabs only, from both ends. A text made only of those gives an empty
        // view, which callers read as a missing argument or an unknown command.
        std::string_view Trim(std::string_view text)
        {
            const auto first = text.find_first_not_of(" \t");
            if (first == std::string_view::npos)
            {
                return {};
            }
            const auto last = text.find_last_not_of(" \t");
            return text.substr(first, last - first + 1);
        }

        // "<word> <player id>": the id, or an error answer in `error`.
        bool ReadPlayerId(std::string_view argument, std::uint16_t& playerId, std::string& error)
        {
            // from_chars takes no sign or spaces, and the end check refuses trailing text, so "7"
            // passes while "7 8", "+7" and "-1" get the error answer. A value at or above
            // kMaxPlayers gets it too.
            unsigned value = 0;
            const auto [end, status] = std::from_chars(argument.data(), argument.data() + argument.size(), value);
            if (argument.empty() || status != std::errc() || end != argument.data() + argument.size() ||
                value >= kMaxPlayers)
            {
                error = "error a player id is a number from 0 to 999";
                return false;
            }
            playerId = static_cast<std::uint16_t>(value);
            return true;
        }

        // Skips -1, the value of descriptors not opened yet, so the constructor's failure path can
        // close all three whatever step it failed at.
        void CloseQuietly(int fd)
        {
            if (fd >= 0)
            {
                close(fd);
            }
        }

        // Writes the whole answer, or gives up on a peer that does not read
        // its answers (the socket is non-blocking).
        bool WriteLine(int fd, const std::string& line)
        {
            // send may take only part of the text, so the loop moves past what was written.
            // MSG_NOSIGNAL makes a closed peer give an error instead of raising SIGPIPE. EAGAIN
            // counts as failure, and the caller then drops the connection.
            std::string_view rest = line;
            while (!rest.empty())
            {
                const ssize_t written = send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
                if (written < 0)
                {
                    if (errno == EINTR)
                    {
                        continue;
                    }
                    return false;
                }
                rest.remove_prefix(static_cast<std::size_t>(written));
            }
            return true;
        }

        // pending holds the bytes after the last newline until the rest of their line arrives.
        struct Connection
        {
            int fd = -1;
            std::string pending;
        };
    }

    std::string AnswerControlLine(VoiceServer& server, std::string_view line)
    {
        // Example: "  session 7 " trims to "session 7" and splits at the first space into
        // "session" and "7", giving "7 <key> <token>". "stats x" has an argument, so it falls
        // through to the unknown-command answer.
        line = Trim(line);
        const std::size_t space = line.find(' ');
        const std::string_view command = line.substr(0, space);
        const std::string_view argument = space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space));
        std::string error;
        std::uint16_t playerId = 0;
        if (command == "session")
        {
            if (!ReadPlayerId(argument, playerId, error))
            {
                return error;
            }
            const CredentialTexts texts = server.IssueSessionTexts(playerId);
            return std::to_string(playerId) + ' ' + texts.key + ' ' + texts.token;
        }
        if (command == "end")
        {
            if (!ReadPlayerId(argument, playerId, error))
            {
                return error;
            }
            if (!server.EndSession(playerId))
            {
                return "error player " + std::to_string(playerId) + " has no session";
            }
            return "ended " + std::to_string(playerId);
        }
        if (command == "stats" && argument.empty())
        {
            // The dropped figure is the sum from DroppedTotal, not a single counter.
            const ServerStatistics s = server.Statistics();
            return "received " + std::to_string(s.received) + " opened " + std::to_string(s.opened) + " dropped " +
                   std::to_string(s.DroppedTotal()) + " authenticated " + std::to_string(s.authenticated) +
                   " refused " + std::to_string(s.refused) + " relayed " + std::to_string(s.voiceRelayed);
        }
        return "error unknown command; the commands are " + std::string(kCommands);
    }

    // A throwing constructor gets no destructor call, so fail closes whichever descriptors are
    // already open. The message reads errno before those closes can change it.
    ControlChannel::ControlChannel(std::uint16_t port, Handler handler) : handler_(std::move(handler))
    {
        const auto fail = [&](const char* what) {
            const std::string text = std::string("cannot ") + what + " the control channel on 127.0.0.1:" +
                                     std::to_string(port) + ": " + std::strerror(errno);
            CloseQuietly(listener_);
            CloseQuietly(wakeRead_);
            CloseQuietly(wakeWrite_);
            throw std::runtime_error(text);
        };
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listener_ < 0)
        {
            fail("open");
        }
        const int reuse = 1;
        // SO_REUSEADDR lets a restarted server bind the same port while old connections are still
        // in TIME_WAIT. Its result is not checked.
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // getsockname reads the address back, so port_ holds the port the kernel chose when `port`
        // is 0.
        socklen_t size = sizeof(address);
        if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        {
            fail("bind");
        }
        if (listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        {
            fail("listen with");
        }
        port_ = ntohs(address.sin_port);
        int wake[2];
        // Stop writes one byte into this pipe to end Run's poll.
        if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        {
            fail("make a wake-up pipe for");
        }
        wakeRead_ = wake[0];
        wakeWrite_ = wake[1];
        thread_ = std::thread([this] { Run(); });
    }

    ControlChannel::~ControlChannel()
    {
        // Stop joins the thread before the descriptors it polls are closed.
        Stop();
        CloseQuietly(listener_);
        CloseQuietly(wakeRead_);
        CloseQuietly(wakeWrite_);
    }

    void ControlChannel::Stop()
    {
        // exchange lets only the first call write the wake byte, and the write is retried only on
        // EINTR. Later calls go straight to the join.
        if (!stopping_.exchange(true))
        {
            const char byte = 1;
            while (write(wakeWrite_, &byte, 1) < 0 && errno == EINTR)
            {
            }
        }
        // A Stop called on the channel's own thread skips the join, because joining itself would
        // throw.
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        {
            thread_.join();
        }
    }

    void ControlChannel::Run()
    {
        std::vector<Connection> connections;
        std::vector<pollfd> waits;
        char buffer[512];
        while (!stopping_.load())
        {
            waits.clear();
            // waits[0] is the wake pipe, waits[1] the listener, and connection i sits at waits[2 +
            // i]. The list is rebuilt each round because connections come and go.
            waits.push_back({wakeRead_, POLLIN, 0});
            waits.push_back({listener_, POLLIN, 0});
            for (const Connection& connection : connections)
            {
                waits.push_back({connection.fd, POLLIN, 0});
            }
            if (poll(waits.data(), waits.size(), -1) < 0)
            {
                if (errno == EINTR)
                {
                    continue;
                }
                break;
            }
            // Any event on the pipe ends the loop before clients are read or new ones accepted.
            if (waits[0].revents != 0)
            {
                break;
            }
            // Connections first: their entries in `waits` line up with `connections`.
            for (std::size_t i = connections.size(); i-- > 0;)
            {
                // Walking backwards lets connections[i] be erased without moving the ones not yet
                // visited, so their waits entries still line up.
                if (waits[2 + i].revents == 0)
                {
                    continue;
                }
                Connection& connection = connections[i];
                bool keep = true;
                // A return of 0 means the peer closed. EINTR and EAGAIN leave the connection for
                // the next round, and any other error drops it.
                const ssize_t got = recv(connection.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                {
                    keep = false;
                }
                else if (got > 0)
                {
                    connection.pending.append(buffer, static_cast<std::size_t>(got));
                    std::size_t end = 0;
                    // One read can bring several lines. For "stats\nend 3\nses", two answers are
                    // written and "ses" waits in pending for the next read. The loop stops once
                    // keep is false.
                    while (keep && (end = connection.pending.find('\n')) != std::string::npos)
                    {
                        // line views pending, so it must be used up before the erase below
                        // shortens pending.
                        std::string_view line(connection.pending.data(), end);
                        if (!line.empty() && line.back() == '\r')
                        {
                            line.remove_suffix(1);
                        }
                        std::string answer;
                        if (line.size() > kMaxControlLine)
                        {
                            answer = "error line too long";
                            keep = false;
                        }
                        else
                        {
                            try
                            {
                                // An exception from the handler becomes an "error ..." answer, and
                                // the connection stays open.
                                answer = handler_(line);
                            }
                            catch (const std::exception& error)
                            {
                                answer = std::string("error ") + error.what();
                            }
                        }
                        // The answer is written even when keep is already false, so a too-long
                        // line still gets its error line before the close.
                        keep = WriteLine(connection.fd, answer + '\n') && keep;
                        connection.pending.erase(0, end + 1);
                    }
                    // What remains after the complete lines is an unfinished line. Once it passes
                    // kMaxControlLine it can only end too long, so the connection is dropped
                    // without waiting for its newline.
                    if (keep && connection.pending.size() > kMaxControlLine)
                    {
                        WriteLine(connection.fd, "error line too long\n");
                        keep = false;
                    }
                }
                if (!keep)
                {
                    close(connection.fd);
                    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            if (waits[1].revents != 0)
            {
                // Accepted after the clients are served, so the new descriptor is polled from the
                // next round on. One accept per round: others stay in the backlog and keep the
                // listener readable.
                const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd >= 0)
                {
                    // A client over the limit gets an error line and is closed at once.
                    if (connections.size() >= kMaxControlConnections)
                    {
                        WriteLine(fd, "error too many connections\n");
                        close(fd);
                    }
                    else
                    {
                        connections.push_back({fd, {}});
                    }
                }
            }
        }
        // Reached after a wake-up or a failed poll. The listener and the pipe stay open for the
        // destructor.
        for (const Connection& connection : connections)
        {
            close(connection.fd);
        }
    }
}
