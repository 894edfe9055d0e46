/*
 * Implements a loopback UDP peer for tests. A background thread appends each datagram it receives
 * to a Watched vector, which tests read or wait on. The destructor shuts the socket down to wake
 * that thread and then joins it.
 */
#include "RawPeer.h"

#include <stdexcept>

RawPeer::RawPeer()
{
    std::uint32_t error = 0;
    // Port 0 here is passed to OpenUdpSocket; the bound port is read back with LocalPort.
    socket_ = host::net::OpenUdpSocket(0x7F000001, 0, error);
    if (!socket_)
    {
        throw std::runtime_error("cannot open a test socket");
    }
    // The thread starts only once the socket is open and every member exists, because it uses
    // socket_ and received_ through this.
    thread_ = std::thread([this] {
        voice::Bytes buffer(voice::kMaxDatagramSize);
        for (;;)
        {
            const host::net::Received received = socket_->ReceiveFrom(buffer);
            // Any receive error ends the thread, including the one Shutdown causes.
            if (received.error != 0)
            {
                return;
            }
            received_.Update([&](std::vector<voice::Bytes>& all) {
                // Copies only the bytes received, not the whole buffer.
                all.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received.size));
            });
        }
    });
}

RawPeer::~RawPeer()
{
    // Shutdown must come first: it wakes the blocked ReceiveFrom, which would otherwise keep join
    // waiting.
    socket_->Shutdown();
    thread_.join();
}

void RawPeer::Send(const host::net::Endpoint& to, const voice::Bytes& datagram)
{
    if (!socket_->SendTo(to, datagram))
    {
        throw std::runtime_error("a test datagram was not sent");
    }
}

std::vector<voice::Bytes> RawPeer::Received() const
{
    return received_.Get();
}

bool RawPeer::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const
{
    // True once the vector holds at least count datagrams, false if the timeout passes first.
    return received_.WaitUntil([&](const std::vector<voice::Bytes>& all) { return all.size() >= count; }, timeout);
}

std::optional<voice::Bytes> OpenFromServer(const voice::Key& key, const voice::Bytes& datagram, std::uint64_t* sequence)
{
    voice::Bytes plaintext;
    // Any status other than Opened gives nothing. sequence may be null, its default.
    if (voice::OpenServerDatagram(key, datagram, plaintext, sequence) != voice::OpenStatus::Opened)
    {
        return std::nullopt;
    }
    return plaintext;
}
