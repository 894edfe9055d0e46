#pragma once

#include "Shared/Voice/VoiceCodec.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// The microphone's way out: samples gathered into 960-sample frames, scaled
// by the capture volume, encoded and handed on as voice messages with a
// running frame number. Runs on the capture device's thread.
class VoiceCapture
{
public:
    // Sends one voice message (the whole plaintext).
    using Sender = std::function<void(std::span<const std::uint8_t> message)>;

    VoiceCapture(std::unique_ptr<VoiceEncoder> encoder, Sender sender);

    // Gathers `samples` and sends every whole frame. `volume` scales them,
    // truncated toward zero and saturated to 16 bits.
    void Capture(std::span<const std::int16_t> samples, float volume);
    // Forgets what is gathered (the gate closed).
    void Discard() noexcept
    {
        buffer_.clear();
    }

    std::size_t Buffered() const noexcept
    {
        return buffer_.size();
    }
    // The number the next voice message carries.
    std::uint32_t NextFrameNumber() const noexcept
    {
        return frameNumber_;
    }

    // One sample times the volume, as the encoder gets it.
    static std::int16_t Scale(std::int16_t sample, float volume) noexcept;

private:
    std::unique_ptr<VoiceEncoder> encoder_;
    Sender sender_;
    std::vector<std::int16_t> buffer_;
    std::atomic<std::uint32_t> frameNumber_{0};
};
