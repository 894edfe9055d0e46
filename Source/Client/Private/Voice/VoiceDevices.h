#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

// The microphone and the speakers, opened through miniaudio on the host's
// audio context: 16-bit samples at 48 kHz, one channel in, two out. The
// callbacks run on miniaudio's threads.
class VoiceDevices
{
public:
    using Capture = std::function<void(const std::int16_t* samples, std::uint32_t count)>;
    using Playback = std::function<void(std::int16_t* frames, std::uint32_t count)>;

    VoiceDevices();
    ~VoiceDevices();
    VoiceDevices(const VoiceDevices&) = delete;
    VoiceDevices& operator=(const VoiceDevices&) = delete;

    // Initialises and starts the capture device, then the playback device,
    // logging each step. On a failure the rest is left undone and the reason
    // is answered.
    std::optional<std::string_view> Start(Capture capture, Playback playback);
    // Stops and releases whatever was opened.
    void Stop();

private:
    struct Devices;
    std::unique_ptr<Devices> devices_;
};
