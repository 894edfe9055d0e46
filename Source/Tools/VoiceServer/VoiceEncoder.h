#pragma once

#include "Shared/Voice/VoiceProtocol.h"
#include "Tools/VoiceServer/SoundSource.h"

#include <cstdint>
#include <span>

struct OpusEncoder;

namespace voice::reference
{
    // Opus as the client's microphone path uses it: 48 kHz mono, the VOIP
    // application, one 960-sample frame into at most 468 bytes.
    class VoiceEncoder
    {
    public:
        // Throws std::runtime_error when Opus refuses.
        VoiceEncoder();
        ~VoiceEncoder();
        VoiceEncoder(const VoiceEncoder&) = delete;
        VoiceEncoder& operator=(const VoiceEncoder&) = delete;

        Bytes Encode(std::span<const std::int16_t, kFrameSamples> frame);

    private:
        OpusEncoder* encoder_ = nullptr;
    };
}
