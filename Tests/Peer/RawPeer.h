#pragma once

#include "Host/Public/UdpSocket.h"
#include "Shared/Voice/VoiceProtocol.h"
#include "Tools/VoiceServer/Watched.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// A bare UDP peer on 127.0.0.1 for the tests: it sends exactly the bytes a
// test builds and keeps every datagram it receives, in arrival order.
class RawPeer
{
public:
    RawPeer();
    ~RawPeer();

    std::uint16_t Port() const noexcept
    {
        return socket_->LocalPort();
    }
    host::net::Endpoint Endpoint() const noexcept
    {
        return {0x7F000001, Port()};
    }

    void Send(const host::net::Endpoint& to, const voice::Bytes& datagram);
    // Every datagram received so far.
    std::vector<voice::Bytes> Received() const;
    // Waits until at least `count` have arrived.
    bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    std::unique_ptr<host::net::IUdpSocket> socket_;
    voice::reference::Watched<std::vector<voice::Bytes>> received_;
    std::thread thread_;
};

// A client of one session built straight from the protocol's functions, for
// datagrams a well-behaved bot never sends.
struct RawClient
{
    std::uint16_t playerId = 0;
    voice::Key key{};
    voice::Token token{};
    std::uint64_t sequence = 0;

    voice::Bytes Seal(const voice::Bytes& message)
    {
        return voice::SealClientDatagram(key, ++sequence, playerId, message);
    }
    voice::Bytes SealAt(std::uint64_t at, const voice::Bytes& message) const
    {
        return voice::SealClientDatagram(key, at, playerId, message);
    }
};

// The server message inside a datagram to a session, or nothing when it does not open.
std::optional<voice::Bytes> OpenFromServer(const voice::Key& key, const voice::Bytes& datagram,
                                           std::uint64_t* sequence = nullptr);

inline constexpr std::chrono::milliseconds kPatience{5000};
