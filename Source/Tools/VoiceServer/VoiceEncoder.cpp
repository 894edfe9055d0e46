/*
 * Wraps one Opus encoder made for 48 kHz mono voice. The constructor creates it or throws, the
 * destructor frees it, and Encode turns each 960-sample frame into one packet.
 */
#include "Tools/VoiceServer/VoiceEncoder.h"

#include <opus.h>

#include <stdexcept>
#include <string>

namespace voice::reference
{
    VoiceEncoder::VoiceEncoder()
    {
        int error = OPUS_OK;
        encoder_ = opus_encoder_create(kSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
        if (encoder_ == nullptr || error != OPUS_OK)
        {
            throw std::runtime_error(std::string("cannot create the Opus encoder: ") + opus_strerror(error));
        }
    }

    VoiceEncoder::~VoiceEncoder()
    {
        opus_encoder_destroy(encoder_);
    }

    // opus_encode returns the packet's byte count or a negative error code; the buffer starts at
    // kMaxOpusFrameSize and is shrunk to that count.
    Bytes VoiceEncoder::Encode(std::span<const std::int16_t, kFrameSamples> frame)
    {
        Bytes packet(kMaxOpusFrameSize);
        const opus_int32 size = opus_encode(encoder_, frame.data(), static_cast<int>(kFrameSamples), packet.data(),
                                            static_cast<opus_int32>(packet.size()));
        if (size < 0)
        {
            throw std::runtime_error(std::string("Opus could not encode a frame: ") + opus_strerror(size));
        }
        packet.resize(static_cast<std::size_t>(size));
        return packet;
    }
}
