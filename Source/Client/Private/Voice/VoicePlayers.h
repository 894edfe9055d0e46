#pragma once

#include "Client/Private/Voice/VoiceClock.h"
#include "Shared/Voice/VoiceCodec.h"
#include "Host/Public/GameStructures.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A received Opus frame waiting in a speaker's jitter buffer.
struct VoicePacket
{
    std::vector<std::uint8_t> bytes;
    VoiceClock::time_point arrival;
};

// What voice chat keeps about one SA:MP player id. Every field is guarded by
// `mutex`: the receive thread fills the packet map, the game thread decodes
// and places the player, the playback thread mixes the samples.
struct VoicePlayerSlot
{
    mutable std::mutex mutex;
    std::string nickname;
    game::Vector3 position{};
    // By frame number.
    std::map<std::uint32_t, VoicePacket> packets;
    VoiceClock::time_point lastArrival{};
    std::uint32_t lastDecoded = 0;
    std::unique_ptr<VoiceDecoder> decoder;
    // Decoded mono samples, oldest first.
    std::vector<std::int16_t> pcm;
    VoiceClock::time_point lastAudible{};
};

// The 1000 slots, by player id.
class VoicePlayers
{
public:
    static constexpr std::uint16_t kCount = 1000;

    VoicePlayers() : slots_(std::make_unique<std::array<VoicePlayerSlot, kCount>>()) {}

    VoicePlayerSlot& operator[](std::uint16_t id) noexcept
    {
        return (*slots_)[id];
    }
    const VoicePlayerSlot& operator[](std::uint16_t id) const noexcept
    {
        return (*slots_)[id];
    }

private:
    std::unique_ptr<std::array<VoicePlayerSlot, kCount>> slots_;
};
