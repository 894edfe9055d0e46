/*
 * Sends and receives IPv4 UDP datagrams over BSD sockets. OpenUdpSocket binds a socket, reads back
 * the port the system assigned and creates a nonblocking wake pipe; LinuxUdpSocket owns all three
 * descriptors. Receives wait in poll on both the socket and the pipe, and Shutdown sets a flag and
 * writes one byte to the pipe to wake them. Endpoint addresses and ports are in host order,
 * converted only where they meet the socket calls. Errors come back as errno values.
 */
#include "Host/Public/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace host::net
{
    namespace
    {
        sockaddr_in ToSockaddr(const Endpoint& endpoint) noexcept
        {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(endpoint.address);
            address.sin_port = htons(endpoint.port);
            return address;
        }

        // Must be read straight after the failing call, before anything else can set errno.
        std::uint32_t LastError() noexcept
        {
            return static_cast<std::uint32_t>(errno);
        }

        // A BSD datagram socket. Shutdown must wake a receive blocked in
        // another thread, which closing the descriptor does not do reliably
        // (and would let the number be reused under the receiver's feet), so
        // a receive waits in poll() on the socket and on the read end of a
        // pipe; Shutdown writes one byte into the pipe. The descriptors are
        // closed only when the object goes.
        class LinuxUdpSocket final : public IUdpSocket
        {
        public:
            LinuxUdpSocket(int socket, int wakeRead, int wakeWrite, std::uint16_t port) noexcept
                : socket_(socket), wakeRead_(wakeRead), wakeWrite_(wakeWrite), port_(port)
            {
            }

            ~LinuxUdpSocket() override
            {
                close(socket_);
                close(wakeRead_);
                close(wakeWrite_);
            }

            std::uint16_t LocalPort() const override
            {
                return port_;
            }

            // After Shutdown nothing is sent. MSG_NOSIGNAL keeps a send error from raising
            // SIGPIPE; EINTR retries; true only when the whole datagram went out.
            bool SendTo(const Endpoint& to, std::span<const std::uint8_t> datagram) override
            {
                if (shut_.load(std::memory_order_acquire))
                {
                    return false;
                }
                const sockaddr_in address = ToSockaddr(to);
                for (;;)
                {
                    const ssize_t sent = sendto(socket_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                                reinterpret_cast<const sockaddr*>(&address), sizeof(address));
                    if (sent >= 0)
                    {
                        return static_cast<std::size_t>(sent) == datagram.size();
                    }
                    if (errno != EINTR)
                    {
                        return false;
                    }
                }
            }

            Received ReceiveFrom(std::span<std::uint8_t> buffer) override
            {
                Received received;
                for (;;)
                {
                    // Checked on every pass, so once shut down this and any later call return
                    // ESHUTDOWN.
                    if (shut_.load(std::memory_order_acquire))
                    {
                        received.error = ESHUTDOWN;
                        return received;
                    }
                    pollfd waits[2] = {{socket_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
                    // -1 waits without limit; only a datagram, the wake byte or an error ends the
                    // wait.
                    if (poll(waits, 2, -1) < 0)
                    {
                        if (errno == EINTR)
                        {
                            continue;
                        }
                        received.error = LastError();
                        return received;
                    }
                    // The wake byte is never read, so the pipe stays readable and wakes every
                    // receiver in every thread, now and later.
                    if (waits[1].revents != 0)
                    {
                        continue; // shut down: the flag says so at the top
                    }
                    if (waits[0].revents == 0)
                    {
                        continue;
                    }
                    sockaddr_storage from{};
                    socklen_t fromSize = sizeof(from);
                    // MSG_DONTWAIT: if another thread took the datagram after poll, EAGAIN sends
                    // us back to poll instead of blocking past a Shutdown. A datagram longer than
                    // the buffer is cut to buffer.size() and the rest is lost.
                    const ssize_t got = recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                                 reinterpret_cast<sockaddr*>(&from), &fromSize);
                    if (got < 0)
                    {
                        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                        {
                            continue;
                        }
                        received.error = LastError();
                        return received;
                    }
                    received.size = static_cast<std::size_t>(got);
                    // from is filled only for an IPv4 sender whose whole address was returned;
                    // otherwise ipv4 is false and from is left as it was.
                    if (from.ss_family == AF_INET && fromSize >= sizeof(sockaddr_in))
                    {
                        const auto& v4 = reinterpret_cast<const sockaddr_in&>(from);
                        received.from = {ntohl(v4.sin_addr.s_addr), ntohs(v4.sin_port)};
                        received.ipv4 = true;
                    }
                    else
                    {
                        received.ipv4 = false;
                    }
                    return received;
                }
            }

            void Shutdown() override
            {
                // exchange lets only the first call write the byte; later calls return at once.
                if (shut_.exchange(true, std::memory_order_acq_rel))
                {
                    return;
                }
                const std::uint8_t byte = 1;
                // The pipe is nonblocking, so this cannot block; only EINTR is retried.
                while (write(wakeWrite_, &byte, 1) < 0 && errno == EINTR)
                {
                }
            }

        private:
            int socket_;
            int wakeRead_;
            int wakeWrite_;
            std::uint16_t port_;
            // The release in Shutdown pairs with the acquire loads in SendTo and ReceiveFrom.
            std::atomic<bool> shut_{false};
        };
    }

    bool ParseIPv4(std::string_view text, std::uint32_t& address) noexcept
    {
        // inet_pton reads up to a NUL: text with one inside is not an address.
        if (text.empty() || text.size() > 15 || text.find('\0') != std::string_view::npos)
        {
            return false;
        }
        char terminated[16] = {};
        text.copy(terminated, text.size());
        in_addr parsed{};
        if (inet_pton(AF_INET, terminated, &parsed) != 1)
        {
            return false;
        }
        address = ntohl(parsed.s_addr);
        return true;
    }

    // error is 0 on success. Port 0 lets the system choose; getsockname reports the chosen port,
    // which LocalPort then returns. Each failure closes what was opened before it.
    std::unique_ptr<IUdpSocket> OpenUdpSocket(std::uint32_t address, std::uint16_t port, std::uint32_t& error)
    {
        error = 0;
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
        {
            error = LastError();
            return nullptr;
        }
        const sockaddr_in local = ToSockaddr({address, port});
        sockaddr_in bound{};
        socklen_t boundSize = sizeof(bound);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize) != 0)
        {
            error = LastError();
            close(fd);
            return nullptr;
        }
        int wake[2] = {-1, -1};
        // Nonblocking so that Shutdown's write can never block, even if the byte did not fit.
        if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        {
            error = LastError();
            close(fd);
            return nullptr;
        }
        return std::make_unique<LinuxUdpSocket>(fd, wake[0], wake[1], ntohs(bound.sin_port));
    }
}
