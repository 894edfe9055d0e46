// Goes once through what voice chat needs on Windows: an Opus frame of the
// microphone's format, a sealed datagram (libsodium's ChaCha20-Poly1305), a
// miniaudio capture device in the host's context, a winsock socket and the
// X3DAudio matrix, so that each Windows build links Opus, libsodium,
// miniaudio and the system libraries behind the seams before the client
// calls them. Linked, never run.
#include "Host/Public/AudioDevices.h"
#include "Host/Public/SpatialAudio.h"
#include "Host/Public/UdpSocket.h"
#include "Shared/Voice/VoiceProtocol.h"

#include <miniaudio.h>
#include <opus.h>

#include <array>
#include <cstdint>

namespace
{
    constexpr int kSampleRate = 48000;
    constexpr int kFrameSamples = 960;

    // One frame of silence, encoded: its length, or Opus's error.
    int EncodeSilence(std::array<std::uint8_t, voice::kMaxOpusFrameSize>& frame)
    {
        int error = OPUS_OK;
        OpusEncoder* encoder = opus_encoder_create(kSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
        if (encoder == nullptr)
        {
            return error;
        }
        const std::array<opus_int16, kFrameSamples> silence{};
        const int length = opus_encode(encoder, silence.data(), kFrameSamples, frame.data(),
                                       static_cast<opus_int32>(frame.size()));
        opus_encoder_destroy(encoder);
        return length;
    }

    bool OpenMicrophone()
    {
        ma_device_config config = ma_device_config_init(ma_device_type_capture);
        config.capture.format = ma_format_s16;
        config.capture.channels = 1;
        config.sampleRate = kSampleRate;
        config.periodSizeInFrames = kFrameSamples;
        ma_device device;
        if (ma_device_init(host::audio::DeviceContext(), &config, &device) != MA_SUCCESS)
        {
            return false;
        }
        ma_device_uninit(&device);
        return true;
    }
}

int main()
{
    std::array<std::uint8_t, voice::kMaxOpusFrameSize> frame{};
    const int length = EncodeSilence(frame);
    if (length < 0)
    {
        return 1;
    }
    const voice::Key key{};
    const voice::Bytes datagram = voice::SealClientDatagram(
        key, 1, 0, voice::ClientVoiceMessage(1, std::span(frame).first(static_cast<std::size_t>(length))));

    std::uint32_t server = 0;
    std::uint32_t error = 0;
    const auto socket = host::net::OpenUdpSocket(0, 0, error);
    if (!host::net::ParseIPv4("127.0.0.1", server) || socket == nullptr ||
        !socket->SendTo(host::net::Endpoint{server, 7777}, datagram))
    {
        return 2;
    }
    std::array<std::uint8_t, voice::kMaxDatagramSize> buffer{};
    socket->Shutdown();
    if (socket->ReceiveFrom(buffer).error == 0)
    {
        return 3;
    }

    std::int32_t result = 0;
    const auto spatial = host::audio::InitializeSpatialAudio(host::audio::kSpeakerStereo, 343.5f, result);
    if (spatial == nullptr)
    {
        return 4;
    }
    float matrix[2] = {};
    spatial->CalculateMatrix(host::audio::Listener{}, host::audio::Emitter{}, matrix);

    return OpenMicrophone() ? 0 : 5;
}
