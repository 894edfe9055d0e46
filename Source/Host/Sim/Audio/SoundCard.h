#pragma once

#include "Host/Sim/Audio/MicrophoneSignal.h"
#include "Host/Sim/Audio/WavRecorder.h"

#include <miniaudio.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace host::sim::audio
{
    struct SoundCardSetup
    {
        MicrophoneSignal microphone;
        // Where the speakers' sound goes; null: it is not kept.
        std::shared_ptr<WavRecorder> speakers;
        // Faults of the devices: ma_device_init or ma_device_start fails.
        bool failCaptureInit = false;
        bool failCaptureStart = false;
        bool failPlaybackInit = false;
        bool failPlaybackStart = false;
    };

    // The simulated process's sound card: a miniaudio context on miniaudio's
    // custom back end with one microphone (signed 16-bit mono, 48 kHz) and one
    // pair of speakers (signed 16-bit stereo, 48 kHz). Devices may ask for any
    // format; miniaudio converts between theirs and the card's.
    //
    // The card has one clock, its own thread, that ticks every 10 ms in real
    // time (catching up after a short stall, starting afresh after a long one).
    // Each tick hands every started capture device the next 10 ms of the
    // microphone's signal, and takes 10 ms from every started playback device,
    // mixes them (saturating) and appends the mix to the speakers' recording.
    // While no playback device runs, nothing is recorded. The clock holds the
    // card's lock while it calls the devices' data callbacks, so once stopping
    // a device has returned, its callback is not called again.
    //
    // Duplex and loopback devices are not supported. Every device is recorded
    // in the trace ("audio_device": initialised, started, stopped,
    // uninitialised, or the faults init_failed, start_failed), with the format
    // the device uses; audio data never is.
    class SoundCard
    {
    public:
        // Throws std::runtime_error when miniaudio refuses the context.
        explicit SoundCard(SoundCardSetup setup);
        // The context goes with the card: no device may be open on it.
        ~SoundCard();
        SoundCard(const SoundCard&) = delete;
        SoundCard& operator=(const SoundCard&) = delete;

        ma_context* Context() noexcept
        {
            return &context_;
        }

        // Stops the clock and lets go of the recording. Devices still open stay
        // valid (they may be stopped and uninitialised) but get no more data
        // and cannot start again; no new device opens.
        void Shutdown();

        std::size_t OpenDevices() const;

    private:
        struct Device
        {
            ma_device* device = nullptr;
            ma_device_type type = ma_device_type_playback;
            // The format the device uses (miniaudio converts it to the card's).
            ma_format format = ma_format_s16;
            ma_uint32 channels = 0;
            ma_uint32 rate = 0;
            bool started = false;
            // The microphone samples this device has had so far.
            std::uint64_t position = 0;
        };

        static SoundCard& Of(ma_context* context);
        static ma_result OnContextInit(ma_context* context, const ma_context_config* config,
                                       ma_backend_callbacks* callbacks);
        static ma_result OnContextUninit(ma_context* context);
        static ma_result OnEnumerateDevices(ma_context* context, ma_enum_devices_callback_proc callback,
                                            void* userData);
        static ma_result OnGetDeviceInfo(ma_context* context, ma_device_type type, const ma_device_id* id,
                                         ma_device_info* info);
        static ma_result OnDeviceInit(ma_device* device, const ma_device_config* config,
                                      ma_device_descriptor* playback, ma_device_descriptor* capture);
        static ma_result OnDeviceUninit(ma_device* device);
        static ma_result OnDeviceStart(ma_device* device);
        static ma_result OnDeviceStop(ma_device* device);

        ma_result InitDevice(ma_device* device, const ma_device_config& config, ma_device_descriptor& descriptor);
        ma_result StartDevice(ma_device* device);
        void ForgetDevice(ma_device* device);
        void StopDevice(ma_device* device);
        Device* Find(ma_device* device);
        bool AnyStarted() const;

        void RunClock();
        void Tick();

        SoundCardSetup setup_;
        ma_context context_{};

        mutable std::mutex mutex_;
        std::condition_variable wake_;
        std::vector<Device> devices_;
        bool shutDown_ = false;
        std::vector<std::int16_t> microphone_;
        std::vector<std::int16_t> speaker_;
        std::vector<std::int32_t> mix_;
        std::vector<std::int16_t> mixed_;
        std::thread clock_;
    };
}
