/*
 * Turns microphone samples into numbered voice messages: Capture buffers the input, slices whole
 * frames, scales and encodes them, and passes each one to the sender.
 */
#include "Client/Private/Voice/VoiceCapture.h"

#include "Shared/Voice/VoiceFormat.h"
#include "Shared/Voice/VoiceProtocol.h"

#include <algorithm>
#include <array>
#include <cmath>

VoiceCapture::VoiceCapture(std::unique_ptr<VoiceEncoder> encoder, Sender sender)
    : encoder_(std::move(encoder)), sender_(std::move(sender))
{
}

std::int16_t VoiceCapture::Scale(std::int16_t sample, float volume) noexcept
{
    // Truncates, then saturates: 30000 at volume 1.5 gives 45000, sent as 32767; -3 at 0.5 gives
    // -1.5, then -1.
    const float scaled = std::trunc(static_cast<float>(sample) * volume);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

void VoiceCapture::Capture(std::span<const std::int16_t> samples, float volume)
{
    buffer_.insert(buffer_.end(), samples.begin(), samples.end());
    std::size_t used = 0;
    std::array<std::int16_t, voice_format::kFrameSamples> frame;
    std::array<std::uint8_t, voice_format::kMaxEncodedBytes> encodedFrame;
    std::array<std::uint8_t, voice::kClientVoiceHeaderSize + voice_format::kMaxEncodedBytes> message;
    // Leftover samples short of a frame stay in buffer_ for the next call.
    while (buffer_.size() - used >= voice_format::kFrameSamples)
    {
        std::transform(buffer_.begin() + used, buffer_.begin() + used + voice_format::kFrameSamples, frame.begin(),
                       [volume](std::int16_t sample) { return Scale(sample, volume); });
        used += voice_format::kFrameSamples;
        const int encoded = encoder_->Encode(frame.data(), encodedFrame);
        // A failed encode loses that frame without using up a frame number.
        if (encoded < 0)
        {
            continue;
        }
        const std::size_t length = voice::WriteClientVoiceMessage(
            frameNumber_++, std::span<const std::uint8_t>(encodedFrame.data(), static_cast<std::size_t>(encoded)),
            message);
        sender_(std::span<const std::uint8_t>(message.data(), length));
    }
    // Consumed samples are erased once after the loop, not per frame.
    buffer_.erase(buffer_.begin(), buffer_.begin() + used);
}
