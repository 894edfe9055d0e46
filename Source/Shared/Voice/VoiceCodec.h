#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct OpusEncoder;
struct OpusDecoder;

// Opus as voice chat uses it: 48 kHz mono, 960-sample frames, nothing but
// the defaults changed.
class VoiceEncoder
{
public:
    // opus_encoder_create with OPUS_APPLICATION_VOIP; null with the Opus
    // error code in `error`.
    static std::unique_ptr<VoiceEncoder> Create(int& error);
    ~VoiceEncoder();
    VoiceEncoder(const VoiceEncoder&) = delete;
    VoiceEncoder& operator=(const VoiceEncoder&) = delete;

    // Encodes one frame of 960 samples into at most 468 bytes; the encoded
    // length, or a negative Opus error code.
    int Encode(const std::int16_t* frame, std::span<std::uint8_t> out);

private:
    explicit VoiceEncoder(OpusEncoder* encoder) : encoder_(encoder) {}
    OpusEncoder* encoder_;
};

class VoiceDecoder
{
public:
    static std::unique_ptr<VoiceDecoder> Create(int& error);
    ~VoiceDecoder();
    VoiceDecoder(const VoiceDecoder&) = delete;
    VoiceDecoder& operator=(const VoiceDecoder&) = delete;

    // Decodes a packet into at most 960 samples (no in-band FEC); an empty
    // packet asks for a concealment frame. The sample count, or a negative
    // Opus error code.
    int Decode(std::span<const std::uint8_t> packet, std::int16_t* out);
    // OPUS_RESET_STATE.
    void Reset();

private:
    explicit VoiceDecoder(OpusDecoder* decoder) : decoder_(decoder) {}
    OpusDecoder* decoder_;
};
