#pragma once

#include "Client/Private/Voice/VoicePlayers.h"

#include <chrono>
#include <cstdint>
#include <span>

// Puts each speaker's frames back in order and turns them into samples: late
// and duplicate frames are dropped (up to a point: a run of them means the
// sender started over), short gaps are filled by Opus's concealment, longer
// ones reset the decoder, and nothing holds more than about two seconds.
class JitterBuffers
{
public:
    static constexpr std::size_t kMaxPackets = 100;
    static constexpr std::uint32_t kMaxLateDrops = 11;
    static constexpr std::chrono::milliseconds kLateWindow{500};
    static constexpr std::uint32_t kMaxConcealedFrames = 5;

    // The receive thread: a frame of player `id` arrived.
    void Accept(VoicePlayerSlot& slot, std::uint16_t id, std::uint32_t frameNumber,
                std::span<const std::uint8_t> opusFrame, VoiceClock::time_point now);

    // The game thread, once per frame and slot: decodes everything queued.
    void Process(VoicePlayerSlot& slot, std::uint16_t id, VoiceClock::time_point now);

    std::uint32_t LateDrops() const noexcept
    {
        return lateDrops_;
    }

private:
    // Consecutive late frames, over all slots (game thread only).
    std::uint32_t lateDrops_ = 0;
};
