#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace host::net
{
    // An IPv4 endpoint. The address is in host byte order: 127.0.0.1 is 0x7F000001.
    struct Endpoint
    {
        std::uint32_t address = 0;
        std::uint16_t port = 0;

        friend bool operator==(const Endpoint&, const Endpoint&) = default;
    };

    // Parses dotted IPv4 text ("10.0.0.1", what inet_pton takes); nothing
    // when it is not one.
    bool ParseIPv4(std::string_view text, std::uint32_t& address) noexcept;

    // What one receive gave.
    struct Received
    {
        // Bytes written into the buffer (a longer datagram is cut to it).
        std::size_t size = 0;
        // The sender; `ipv4` is false for any other address family.
        Endpoint from;
        bool ipv4 = true;
        // 0, or the socket error code (WSAGetLastError / errno).
        std::uint32_t error = 0;
    };

    // A UDP datagram socket (winsock on Windows, BSD sockets elsewhere).
    // Sending and receiving may run on different threads at once.
    class IUdpSocket
    {
    public:
        virtual ~IUdpSocket() = default;

        // The port it is bound to.
        virtual std::uint16_t LocalPort() const = 0;
        // sendto: false when the datagram was not handed to the system.
        virtual bool SendTo(const Endpoint& to, std::span<const std::uint8_t> datagram) = 0;
        // recvfrom: blocks until a datagram arrives, an error occurs or the
        // socket is shut down (then `error` is set).
        virtual Received ReceiveFrom(std::span<std::uint8_t> buffer) = 0;
        // Wakes a blocked ReceiveFrom and makes every later one fail at once.
        virtual void Shutdown() = 0;
    };

    // An IPv4 datagram socket bound to `address`:`port` (0.0.0.0 port 0:
    // every interface, an ephemeral port). On Windows it is created with the
    // overlapped flag. Null, with `error` set, when it cannot be created or bound.
    std::unique_ptr<IUdpSocket> OpenUdpSocket(std::uint32_t address, std::uint16_t port, std::uint32_t& error);
}
