/*
 * Implements a blocking TCP client on loopback for line-based tests. The constructor connects with
 * a five-second receive timeout, and Send writes the whole buffer in one call. ReadLine splits
 * incoming bytes on '\n' and keeps any leftover in pending_ for the next call. Closed reads one
 * more byte to tell end of stream apart from data or a timeout.
 */
#include "LineClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

LineClient::LineClient(std::uint16_t port)
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // With SO_RCVTIMEO set, recv fails after five seconds instead of blocking, so a silent peer
    // cannot hang ReadLine or Closed.
    const timeval timeout{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        throw std::runtime_error("cannot connect to the control channel");
    }
}

LineClient::~LineClient()
{
    close(fd_);
}

void LineClient::Send(const std::string& bytes)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an error rather than SIGPIPE. A short write
    // also counts as failure.
    if (send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
    {
        throw std::runtime_error("cannot write to the control channel");
    }
}

std::optional<std::string> LineClient::ReadLine()
{
    for (;;)
    {
        // A complete line may already be buffered from an earlier recv, so the buffer is checked
        // before reading more.
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos)
        {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        char buffer[256];
        const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        // Zero means the peer closed, and a negative value is a timeout or error. Both give
        // nothing, and bytes without a line end stay in pending_.
        if (got <= 0)
        {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

bool LineClient::Closed()
{
    char byte = 0;
    for (;;)
    {
        // Returns true only on end of stream. A received byte or a timeout gives false, and that
        // byte is dropped.
        const ssize_t got = recv(fd_, &byte, 1, 0);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        return got == 0;
    }
}
