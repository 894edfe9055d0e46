#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Watches voice chat's session from outside, for diagnostics: the state
// changes and the datagrams sent and received, by message type, sequence
// number and length. Never the key, the token or a message's contents.
// Called on whichever thread the change happens on.
class IVoiceObserver
{
public:
    virtual ~IVoiceObserver() = default;

    virtual void StateChanged(std::uint32_t from, std::uint32_t to) = 0;
    virtual void DatagramSent(std::uint8_t type, std::uint64_t sequence, std::size_t length) = 0;
    // `dropped` is empty for a datagram that was taken, else why it was not.
    // The type is 0 when the message could not be read.
    virtual void DatagramReceived(std::uint8_t type, std::uint64_t sequence, std::size_t length,
                                  std::string_view dropped) = 0;
};
