#include "Host/Public/UdpSocket.h"

// UDP over winsock 2: WSAStartup, WSASocketW, bind, getsockname, sendto,
// recvfrom, closesocket and inet_pton. A blocked receive waits on the
// socket's read event (WSAEventSelect) together with a stop event, so that
// Shutdown wakes it while the socket stays open: closing a socket another
// thread is about to read would let that read land on whatever socket the
// system hands the same handle value to next.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace
{
    // WSAStartup once per process, on the first socket; its answer (0 or the
    // error code) is kept for every later caller. Winsock stays initialised
    // for the life of the process.
    int StartWinsock()
    {
        static const int result = [] {
            WSADATA data{};
            return WSAStartup(MAKEWORD(2, 2), &data);
        }();
        return result;
    }

    sockaddr_in ToSockaddr(std::uint32_t address, std::uint16_t port)
    {
        sockaddr_in result{};
        result.sin_family = AF_INET;
        result.sin_port = htons(port);
        result.sin_addr.s_addr = htonl(address);
        return result;
    }

    class UdpSocket final : public host::net::IUdpSocket
    {
    public:
        UdpSocket(SOCKET socket, WSAEVENT readable, WSAEVENT stop, std::uint16_t port)
            : socket_(socket), readable_(readable), stop_(stop), port_(port)
        {
        }

        ~UdpSocket() override
        {
            closesocket(socket_);
            WSACloseEvent(readable_);
            WSACloseEvent(stop_);
        }

        std::uint16_t LocalPort() const override
        {
            return port_;
        }

        // The socket is non-blocking (see OpenUdpSocket): when the system has
        // no room for the datagram it is not sent, as any UDP datagram may be lost.
        bool SendTo(const host::net::Endpoint& to, std::span<const std::uint8_t> datagram) override
        {
            if (stopped_.load() || datagram.size() > static_cast<std::size_t>(INT_MAX))
            {
                return false;
            }
            const sockaddr_in address = ToSockaddr(to.address, to.port);
            const int sent = sendto(socket_, reinterpret_cast<const char*>(datagram.data()),
                                    static_cast<int>(datagram.size()), 0,
                                    reinterpret_cast<const sockaddr*>(&address), sizeof(address));
            return sent != SOCKET_ERROR && static_cast<std::size_t>(sent) == datagram.size();
        }

        host::net::Received ReceiveFrom(std::span<std::uint8_t> buffer) override
        {
            host::net::Received received;
            const int capacity = static_cast<int>(std::min<std::size_t>(buffer.size(), INT_MAX));
            for (;;)
            {
                if (stopped_.load())
                {
                    received.error = WSAESHUTDOWN;
                    return received;
                }
                // The event is cleared before the read: a datagram arriving
                // after it sets the event again.
                WSAResetEvent(readable_);
                sockaddr_storage from{};
                int fromSize = sizeof(from);
                const int size = recvfrom(socket_, reinterpret_cast<char*>(buffer.data()), capacity, 0,
                                          reinterpret_cast<sockaddr*>(&from), &fromSize);
                int error = size == SOCKET_ERROR ? WSAGetLastError() : 0;
                if (error == 0 || error == WSAEMSGSIZE)
                {
                    // A datagram longer than the buffer comes cut to it.
                    received.size = error == 0 ? static_cast<std::size_t>(size) : static_cast<std::size_t>(capacity);
                    received.ipv4 = from.ss_family == AF_INET;
                    if (received.ipv4)
                    {
                        const auto& sender = reinterpret_cast<const sockaddr_in&>(from);
                        received.from.address = ntohl(sender.sin_addr.s_addr);
                        received.from.port = ntohs(sender.sin_port);
                    }
                    return received;
                }
                if (error != WSAEWOULDBLOCK)
                {
                    received.error = static_cast<std::uint32_t>(error);
                    return received;
                }
                const WSAEVENT events[] = {readable_, stop_};
                const DWORD woke = WSAWaitForMultipleEvents(2, events, FALSE, WSA_INFINITE, FALSE);
                if (woke == WSA_WAIT_FAILED)
                {
                    received.error = static_cast<std::uint32_t>(WSAGetLastError());
                    return received;
                }
            }
        }

        void Shutdown() override
        {
            stopped_.store(true);
            WSASetEvent(stop_);
        }

    private:
        SOCKET socket_;
        WSAEVENT readable_;
        WSAEVENT stop_;
        std::uint16_t port_;
        std::atomic<bool> stopped_{false};
    };

    // Closes what an unfinished open made.
    struct OpenedHandles
    {
        SOCKET socket = INVALID_SOCKET;
        WSAEVENT readable = WSA_INVALID_EVENT;
        WSAEVENT stop = WSA_INVALID_EVENT;

        ~OpenedHandles()
        {
            if (socket != INVALID_SOCKET)
            {
                closesocket(socket);
            }
            if (readable != WSA_INVALID_EVENT)
            {
                WSACloseEvent(readable);
            }
            if (stop != WSA_INVALID_EVENT)
            {
                WSACloseEvent(stop);
            }
        }
    };
}

bool host::net::ParseIPv4(std::string_view text, std::uint32_t& address) noexcept
{
    // inet_pton reads a NUL-terminated string: the text is copied, and text
    // with a NUL of its own is no address.
    char copy[INET_ADDRSTRLEN] = {};
    if (text.empty() || text.size() >= sizeof(copy) || text.find('\0') != std::string_view::npos)
    {
        return false;
    }
    text.copy(copy, text.size());
    in_addr parsed{};
    if (inet_pton(AF_INET, copy, &parsed) != 1)
    {
        return false;
    }
    address = ntohl(parsed.s_addr);
    return true;
}

std::unique_ptr<host::net::IUdpSocket> host::net::OpenUdpSocket(std::uint32_t address, std::uint16_t port,
                                                                std::uint32_t& error)
{
    if (const int started = StartWinsock(); started != 0)
    {
        error = static_cast<std::uint32_t>(started);
        return nullptr;
    }
    const auto fail = [&error] {
        error = static_cast<std::uint32_t>(WSAGetLastError());
        return nullptr;
    };

    OpenedHandles handles;
    handles.socket = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (handles.socket == INVALID_SOCKET)
    {
        return fail();
    }
    // Without this, an ICMP "port unreachable" for an earlier datagram makes
    // the next receive fail with WSAECONNRESET, as if the socket had broken.
    BOOL reportUnreachable = FALSE;
    DWORD returned = 0;
    if (WSAIoctl(handles.socket, SIO_UDP_CONNRESET, &reportUnreachable, sizeof(reportUnreachable), nullptr, 0,
                 &returned, nullptr, nullptr) == SOCKET_ERROR)
    {
        return fail();
    }
    const sockaddr_in local = ToSockaddr(address, port);
    if (bind(handles.socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == SOCKET_ERROR)
    {
        return fail();
    }
    sockaddr_in bound{};
    int boundSize = sizeof(bound);
    if (getsockname(handles.socket, reinterpret_cast<sockaddr*>(&bound), &boundSize) == SOCKET_ERROR)
    {
        return fail();
    }
    // The read event (FD_READ) also makes the socket non-blocking: a receive
    // with nothing queued answers WSAEWOULDBLOCK and then waits on the events.
    handles.readable = WSACreateEvent();
    handles.stop = WSACreateEvent();
    if (handles.readable == WSA_INVALID_EVENT || handles.stop == WSA_INVALID_EVENT ||
        WSAEventSelect(handles.socket, handles.readable, FD_READ) == SOCKET_ERROR)
    {
        return fail();
    }

    auto socket = std::make_unique<UdpSocket>(handles.socket, handles.readable, handles.stop, ntohs(bound.sin_port));
    handles.socket = INVALID_SOCKET;
    handles.readable = WSA_INVALID_EVENT;
    handles.stop = WSA_INVALID_EVENT;
    error = 0;
    return socket;
}
