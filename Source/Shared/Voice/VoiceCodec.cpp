/*
 * Wraps one Opus encoder and one Opus decoder for mono 48 kHz voice, each owned by its object from
 * Create until destruction. Create returns null when creation fails, destroying any handle Opus
 * did return, and leaves the Opus code in error.
 */
#include "Shared/Voice/VoiceCodec.h"

#include "Shared/Voice/VoiceFormat.h"

#include <opus.h>

#include <algorithm>

std::unique_ptr<VoiceEncoder> VoiceEncoder::Create(int& error)
{
    OpusEncoder* encoder = opus_encoder_create(voice_format::kSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (encoder == nullptr || error != OPUS_OK)
    {
        if (encoder != nullptr)
        {
            opus_encoder_destroy(encoder);
        }
        return nullptr;
    }
    return std::unique_ptr<VoiceEncoder>(new VoiceEncoder(encoder));
}

VoiceEncoder::~VoiceEncoder()
{
    opus_encoder_destroy(encoder_);
}

int VoiceEncoder::Encode(const std::int16_t* frame, std::span<std::uint8_t> out)
{
    // The limit is capped at kMaxEncodedBytes, so a larger buffer still gets at most that many
    // bytes; frame must hold kFrameSamples samples.
    const auto limit = static_cast<opus_int32>(std::min(out.size(), voice_format::kMaxEncodedBytes));
    return opus_encode(encoder_, frame, voice_format::kFrameSamples, out.data(), limit);
}

std::unique_ptr<VoiceDecoder> VoiceDecoder::Create(int& error)
{
    OpusDecoder* decoder = opus_decoder_create(voice_format::kSampleRate, 1, &error);
    if (decoder == nullptr || error != OPUS_OK)
    {
        if (decoder != nullptr)
        {
            opus_decoder_destroy(decoder);
        }
        return nullptr;
    }
    return std::unique_ptr<VoiceDecoder>(new VoiceDecoder(decoder));
}

VoiceDecoder::~VoiceDecoder()
{
    opus_decoder_destroy(decoder_);
}

int VoiceDecoder::Decode(std::span<const std::uint8_t> packet, std::int16_t* out)
{
    // Opus takes a null data pointer as a request to conceal a lost packet; out must hold
    // kFrameSamples samples.
    return opus_decode(decoder_, packet.empty() ? nullptr : packet.data(), static_cast<opus_int32>(packet.size()),
                       out, voice_format::kFrameSamples, 0);
}

void VoiceDecoder::Reset()
{
    opus_decoder_ctl(decoder_, OPUS_RESET_STATE);
}
