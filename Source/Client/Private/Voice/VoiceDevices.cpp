/*
 * Opens the microphone and the speakers through miniaudio and routes each device's data callback
 * to the matching handler given to Start. The handlers live in a heap-held Devices record, and
 * each device keeps the address of its handler as user data, so the record must stay at the same
 * place while either device runs. Start brings up capture before playback and stops at the first
 * failure. Stop, which the destructor also runs, releases only the devices that the open flags
 * record.
 */
#include "Client/Private/Voice/VoiceDevices.h"

#include "Shared/Voice/VoiceFormat.h"
#include "Host/Public/AudioDevices.h"
#include "Host/Public/Boundary.h"
#include "Shared/Public/Logger.h"

#include <miniaudio.h>

struct VoiceDevices::Devices
{
    ma_device capture{};
    ma_device playback{};
    // Set right after a successful init, so Stop uninitialises exactly the devices that exist,
    // even after Start returned early.
    bool captureOpen = false;
    bool playbackOpen = false;
    Capture onCapture;
    Playback onPlayback;
};

namespace
{
    // miniaudio's threads enter the system here.
    void CaptureData(ma_device* device, void*, const void* input, ma_uint32 frames)
    {
        host::boundary::Enter([&] {
            auto& callback = *static_cast<VoiceDevices::Capture*>(device->pUserData);
            // Capture is mono, so `frames` is also the count of samples in `input`.
            callback(static_cast<const std::int16_t*>(input), frames);
        });
    }

    void PlaybackData(ma_device* device, void* output, const void*, ma_uint32 frames)
    {
        host::boundary::Enter([&] {
            auto& callback = *static_cast<VoiceDevices::Playback*>(device->pUserData);
            // Playback is two interleaved channels, so the handler fills 2 * frames samples.
            callback(static_cast<std::int16_t*>(output), frames);
        });
    }
}

VoiceDevices::VoiceDevices() : devices_(std::make_unique<Devices>()) {}

VoiceDevices::~VoiceDevices()
{
    Stop();
}

std::optional<std::string_view> VoiceDevices::Start(Capture capture, Playback playback)
{
    // Stored before either device starts, since a started device may call them at once.
    devices_->onCapture = std::move(capture);
    devices_->onPlayback = std::move(playback);

    LOG_INFO("Initializing the capturing device");
    ma_device_config config = ma_device_config_init(ma_device_type_capture);
    config.capture.format = ma_format_s16;
    config.capture.channels = 1;
    config.sampleRate = voice_format::kSampleRate;
    config.dataCallback = &CaptureData;
    config.pUserData = &devices_->onCapture;
    if (ma_device_init(host::audio::DeviceContext(), &config, &devices_->capture) != MA_SUCCESS)
    {
        return "Failed to initialize voice capturing device";
    }
    devices_->captureOpen = true;
    LOG_INFO("Starting the capturing device");
    if (ma_device_start(&devices_->capture) != MA_SUCCESS)
    {
        return "Failed to start voice capturing device";
    }

    LOG_INFO("Initializing the playback device");
    // A fresh config, so none of the capture settings carry over.
    config = ma_device_config_init(ma_device_type_playback);
    config.playback.format = ma_format_s16;
    config.playback.channels = 2;
    config.sampleRate = voice_format::kSampleRate;
    config.dataCallback = &PlaybackData;
    config.pUserData = &devices_->onPlayback;
    if (ma_device_init(host::audio::DeviceContext(), &config, &devices_->playback) != MA_SUCCESS)
    {
        return "Failed to initialize voice playback device";
    }
    devices_->playbackOpen = true;
    LOG_INFO("Starting the playback device");
    if (ma_device_start(&devices_->playback) != MA_SUCCESS)
    {
        return "Failed to start voice playback device";
    }
    return std::nullopt;
}

void VoiceDevices::Stop()
{
    // Playback goes first, the reverse of the start order. Clearing the flags makes a second Stop
    // do nothing.
    if (devices_->playbackOpen)
    {
        ma_device_uninit(&devices_->playback);
        devices_->playbackOpen = false;
    }
    if (devices_->captureOpen)
    {
        ma_device_uninit(&devices_->capture);
        devices_->captureOpen = false;
    }
}
