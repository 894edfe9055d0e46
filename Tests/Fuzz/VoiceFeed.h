#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The voice fuzzer's input, one datagram's worth:
//
//   byte 0, bit 0: the rest is a message the voice server seals with the
//                  session's fixed key (its reading and dispatch are fuzzed);
//                  clear: the rest is a raw datagram (the framing is fuzzed)
//   byte 0, bit 1: the session is authenticated first (state 3), else it is
//                  waiting for its authentication result (state 2)
//
// Every datagram arrives from the session's server endpoint; the voice it
// carries goes through the jitter buffers and the Opus decoder.
namespace voice_fuzz
{
    inline constexpr std::uint8_t kSealed = 0x01;
    inline constexpr std::uint8_t kAuthenticated = 0x02;

    void FeedDatagram(std::span<const std::uint8_t> input);

    // An input for the feed: the flags, then the message or datagram.
    std::vector<std::uint8_t> Input(std::uint8_t flags, std::span<const std::uint8_t> body);
}
