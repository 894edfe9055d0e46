/*
 * Simulates a sound card as a miniaudio custom back end offering one capture and one playback
 * device. The constructor makes a context whose user data is the card, so the static On* entries
 * miniaudio calls find it through Of and forward to member functions that work on devices_ under
 * mutex_. A clock thread, started with the context, ticks every 10 ms while any device is started:
 * Tick feeds each capture device from the microphone signal and gathers each playback device's
 * output into one clamped stereo mix for the speakers. Device events go to the trace as
 * audio_device records; Shutdown stops the clock and drops the speakers.
 */
#include "Host/Sim/Audio/SoundCard.h"

#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Faults.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace host::sim::audio
{
    namespace
    {
        using SteadyClock = std::chrono::steady_clock;

        // 480 frames per period: the size of every buffer and of each data callback Tick makes.
        constexpr std::uint32_t kPeriodFrames = kSampleRate / 100; // 10 ms
        constexpr auto kPeriod = std::chrono::milliseconds(10);
        // Behind by more than this, the clock gives up catching up.
        constexpr auto kMaxLag = std::chrono::milliseconds(200);

        constexpr ma_uint32 kMicrophoneChannels = 1;
        constexpr ma_uint32 kSpeakerChannels = 2;
        // Custom device ids that tell the two devices apart in OnGetDeviceInfo and InitDevice.
        constexpr ma_uint32 kMicrophoneId = 1;
        constexpr ma_uint32 kSpeakersId = 2;

        // Names of sample formats as the trace shows them; any format without a case shows as
        // unknown.
        const char* FormatName(ma_format format)
        {
            switch (format)
            {
            case ma_format_u8:
                return "u8";
            case ma_format_s16:
                return "s16";
            case ma_format_s24:
                return "s24";
            case ma_format_s32:
                return "s32";
            case ma_format_f32:
                return "f32";
            default:
                return "unknown";
            }
        }

        const char* Which(ma_device_type type)
        {
            // Anything that is not capture, duplex included, is named playback.
            return type == ma_device_type_capture ? "capture" : "playback";
        }

        void RecordDevice(ma_device_type type, const char* event, ma_format format, ma_uint32 channels,
                          ma_uint32 rate)
        {
            trace::Record({{"type", "audio_device"},
                           {"device", Which(type)},
                           {"event", event},
                           {"format", FormatName(format)},
                           {"channels", channels},
                           {"rate", rate}});
        }

        ma_device_info Info(ma_device_type type)
        {
            const bool capture = type == ma_device_type_capture;
            ma_device_info info;
            std::memset(&info, 0, sizeof(info));
            info.id.custom.i = static_cast<int>(capture ? kMicrophoneId : kSpeakersId);
            const std::string name = capture ? "velmora-sim microphone" : "velmora-sim speakers";
            // Copies at most sizeof(name) - 1 bytes, so the zero left by the memset above ends the
            // name.
            name.copy(info.name, sizeof(info.name) - 1);
            info.isDefault = MA_TRUE;
            info.nativeDataFormatCount = 1;
            info.nativeDataFormats[0].format = ma_format_s16;
            info.nativeDataFormats[0].channels = capture ? kMicrophoneChannels : kSpeakerChannels;
            info.nativeDataFormats[0].sampleRate = kSampleRate;
            return info;
        }

        // The back end's entries are called by miniaudio, C code: nothing may
        // leave them as an exception.
        template <typename Body>
        ma_result Guarded(Body&& body) noexcept
        {
            // Out of memory is reported to miniaudio as such; any other exception is traced as
            // sim_error where possible and becomes MA_ERROR.
            try
            {
                return body();
            }
            catch (const std::bad_alloc&)
            {
                return MA_OUT_OF_MEMORY;
            }
            catch (const std::exception& e)
            {
                try
                {
                    // Recording may throw as well, and nothing may escape, so its failure is
                    // swallowed.
                    trace::Record({{"type", "sim_error"}, {"what", std::string("audio back end: ") + e.what()}});
                }
                catch (...)
                {
                }
                return MA_ERROR;
            }
            catch (...)
            {
                return MA_ERROR;
            }
        }
    }

    // Each buffer holds one period: 480 samples for the mono microphone, 960 for the stereo
    // speaker, mix and mixed buffers.
    SoundCard::SoundCard(SoundCardSetup setup)
        : setup_(std::move(setup)), microphone_(kPeriodFrames * kMicrophoneChannels),
          speaker_(kPeriodFrames * kSpeakerChannels), mix_(kPeriodFrames * kSpeakerChannels),
          mixed_(kPeriodFrames * kSpeakerChannels)
    {
        ma_context_config config = ma_context_config_init();
        // Lets Of recover the card from any context or device miniaudio passes back.
        config.pUserData = this;
        config.custom.onContextInit = &SoundCard::OnContextInit;
        const ma_backend backends[] = {ma_backend_custom};
        if (ma_context_init(backends, 1, &config, &context_) != MA_SUCCESS)
        {
            throw std::runtime_error("miniaudio refused the simulated sound card's context");
        }
        // Started only once the context exists; if the thread cannot start, the context is
        // released here, since the destructor never runs for an object whose constructor throws.
        try
        {
            clock_ = std::thread([this] { RunClock(); });
        }
        catch (...)
        {
            ma_context_uninit(&context_);
            throw;
        }
    }

    SoundCard::~SoundCard()
    {
        // The clock is stopped and joined before the context is released, so no tick runs while it
        // is torn down.
        Shutdown();
        ma_context_uninit(&context_);
    }

    void SoundCard::Shutdown()
    {
        {
            // Set under the lock so the clock, which checks the flag under the same lock, cannot
            // miss the notify.
            std::lock_guard lock(mutex_);
            shutDown_ = true;
        }
        wake_.notify_all();
        // Joined without the lock held, since the clock thread needs it to see the flag and leave;
        // a second call finds the thread no longer joinable.
        if (clock_.joinable())
        {
            clock_.join();
        }
        std::lock_guard lock(mutex_);
        // Released only once the clock has ended, so no tick can append to the speakers
        // afterwards.
        setup_.speakers.reset();
    }

    std::size_t SoundCard::OpenDevices() const
    {
        std::lock_guard lock(mutex_);
        return devices_.size();
    }

    SoundCard& SoundCard::Of(ma_context* context)
    {
        // Valid for the context made by the constructor, whose pUserData is this card.
        return *static_cast<SoundCard*>(context->pUserData);
    }

    ma_result SoundCard::OnContextInit(ma_context*, const ma_context_config*, ma_backend_callbacks* callbacks)
    {
        // Only the asynchronous entries: the card's clock delivers the data
        // (miniaudio starts no thread of its own for such a back end).
        *callbacks = {};
        callbacks->onContextInit = &SoundCard::OnContextInit;
        callbacks->onContextUninit = &SoundCard::OnContextUninit;
        callbacks->onContextEnumerateDevices = &SoundCard::OnEnumerateDevices;
        callbacks->onContextGetDeviceInfo = &SoundCard::OnGetDeviceInfo;
        callbacks->onDeviceInit = &SoundCard::OnDeviceInit;
        callbacks->onDeviceUninit = &SoundCard::OnDeviceUninit;
        callbacks->onDeviceStart = &SoundCard::OnDeviceStart;
        callbacks->onDeviceStop = &SoundCard::OnDeviceStop;
        return MA_SUCCESS;
    }

    ma_result SoundCard::OnContextUninit(ma_context*)
    {
        return MA_SUCCESS;
    }

    // Reports capture first, then playback, stopping early when miniaudio's callback returns
    // false.
    ma_result SoundCard::OnEnumerateDevices(ma_context* context, ma_enum_devices_callback_proc callback, void* userData)
    {
        for (const ma_device_type type : {ma_device_type_capture, ma_device_type_playback})
        {
            ma_device_info info = Info(type);
            if (callback(context, type, &info, userData) == MA_FALSE)
            {
                break;
            }
        }
        return MA_SUCCESS;
    }

    ma_result SoundCard::OnGetDeviceInfo(ma_context*, ma_device_type type, const ma_device_id* id,
                                         ma_device_info* info)
    {
        if (type != ma_device_type_capture && type != ma_device_type_playback)
        {
            return MA_DEVICE_TYPE_NOT_SUPPORTED;
        }
        const ma_device_info ours = Info(type);
        // A null id means the default device, which is ours; the other device's id, such as 2
        // asked for as capture, finds nothing.
        if (id != nullptr && id->custom.i != ours.id.custom.i)
        {
            return MA_NO_DEVICE;
        }
        *info = ours;
        return MA_SUCCESS;
    }

    ma_result SoundCard::OnDeviceInit(ma_device* device, const ma_device_config* config,
                                      ma_device_descriptor* playback, ma_device_descriptor* capture)
    {
        return Guarded([&] {
            SoundCard& card = Of(device->pContext);
            // Duplex and loopback devices are refused: the card runs capture and playback only as
            // separate devices.
            switch (config->deviceType)
            {
            case ma_device_type_capture:
                return card.InitDevice(device, *config, *capture);
            case ma_device_type_playback:
                return card.InitDevice(device, *config, *playback);
            default:
                return MA_DEVICE_TYPE_NOT_SUPPORTED;
            }
        });
    }

    ma_result SoundCard::OnDeviceUninit(ma_device* device)
    {
        return Guarded([&] {
            Of(device->pContext).ForgetDevice(device);
            return MA_SUCCESS;
        });
    }

    ma_result SoundCard::OnDeviceStart(ma_device* device)
    {
        return Guarded([&] { return Of(device->pContext).StartDevice(device); });
    }

    ma_result SoundCard::OnDeviceStop(ma_device* device)
    {
        return Guarded([&] {
            Of(device->pContext).StopDevice(device);
            return MA_SUCCESS;
        });
    }

    ma_result SoundCard::InitDevice(ma_device* device, const ma_device_config& config,
                                    ma_device_descriptor& descriptor)
    {
        const ma_device_type type = config.deviceType;
        const bool capture = type == ma_device_type_capture;
        const ma_uint32 channels = capture ? kMicrophoneChannels : kSpeakerChannels;
        // What the device uses: what it asked for, the card's own where it
        // left that open.
        const ma_format asked = capture ? config.capture.format : config.playback.format;
        const ma_uint32 askedChannels = capture ? config.capture.channels : config.playback.channels;
        // Example: a playback device asking for f32, 0 channels and 44100 Hz is traced as f32, 2
        // channels, 44100, while the descriptor below still says s16, 2, 48000 and miniaudio
        // converts between them.
        const ma_format deviceFormat = asked != ma_format_unknown ? asked : ma_format_s16;
        const ma_uint32 deviceChannels = askedChannels != 0 ? askedChannels : channels;
        const ma_uint32 deviceRate = config.sampleRate != 0 ? config.sampleRate : kSampleRate;

        std::lock_guard lock(mutex_);
        if (descriptor.pDeviceID != nullptr && descriptor.pDeviceID->custom.i != Info(type).id.custom.i)
        {
            return MA_NO_DEVICE;
        }
        // Fails after Shutdown, or when the setup asks for a failed init; the failure is traced
        // and no entry is added.
        if (shutDown_ || (capture ? setup_.failCaptureInit : setup_.failPlaybackInit))
        {
            RecordDevice(type, "init_failed", deviceFormat, deviceChannels, deviceRate);
            return MA_FAILED_TO_OPEN_BACKEND_DEVICE;
        }
        descriptor.format = ma_format_s16;
        descriptor.channels = channels;
        descriptor.sampleRate = kSampleRate;
        ma_channel_map_init_standard(ma_standard_channel_map_default, descriptor.channelMap,
                                     std::size(descriptor.channelMap), channels);
        // One period of 480 frames per callback, matching what Tick hands over each tick.
        descriptor.periodSizeInFrames = kPeriodFrames;
        descriptor.periodCount = 1;
        // The entry keeps the device's requested format for the trace records that follow.
        devices_.push_back({device, type, deviceFormat, deviceChannels, deviceRate});
        RecordDevice(type, "initialised", deviceFormat, deviceChannels, deviceRate);
        return MA_SUCCESS;
    }

    ma_result SoundCard::StartDevice(ma_device* device)
    {
        std::lock_guard lock(mutex_);
        Device* entry = Find(device);
        if (entry == nullptr)
        {
            // A device never initialised here, or already uninitialised, cannot start.
            return MA_INVALID_OPERATION;
        }
        const bool capture = entry->type == ma_device_type_capture;
        if (shutDown_ || (capture ? setup_.failCaptureStart : setup_.failPlaybackStart))
        {
            RecordDevice(entry->type, "start_failed", entry->format, entry->channels, entry->rate);
            return MA_FAILED_TO_START_BACKEND_DEVICE;
        }
        entry->started = true;
        RecordDevice(entry->type, "started", entry->format, entry->channels, entry->rate);
        // Wakes the clock if it is waiting for a first started device.
        wake_.notify_all();
        return MA_SUCCESS;
    }

    void SoundCard::StopDevice(ma_device* device)
    {
        std::lock_guard lock(mutex_);
        // Stopping a stopped or unknown device does nothing and is not traced, so each stopped
        // record follows a started one.
        if (Device* entry = Find(device); entry != nullptr && entry->started)
        {
            entry->started = false;
            RecordDevice(entry->type, "stopped", entry->format, entry->channels, entry->rate);
        }
    }

    void SoundCard::ForgetDevice(ma_device* device)
    {
        std::lock_guard lock(mutex_);
        const auto entry = std::find_if(devices_.begin(), devices_.end(),
                                        [device](const Device& d) { return d.device == device; });
        if (entry != devices_.end())
        {
            // miniaudio uninitialises a running device without stopping it
            // first: it stops here.
            if (entry->started)
            {
                RecordDevice(entry->type, "stopped", entry->format, entry->channels, entry->rate);
            }
            RecordDevice(entry->type, "uninitialised", entry->format, entry->channels, entry->rate);
            // Pointers Find returns into devices_ are invalidated by this erase and by
            // InitDevice's push_back, so they are used only under the same lock.
            devices_.erase(entry);
        }
    }

    // The caller must hold mutex_; null for a device not in devices_.
    SoundCard::Device* SoundCard::Find(ma_device* device)
    {
        const auto entry = std::find_if(devices_.begin(), devices_.end(),
                                        [device](const Device& d) { return d.device == device; });
        return entry == devices_.end() ? nullptr : &*entry;
    }

    bool SoundCard::AnyStarted() const
    {
        // The caller must hold mutex_: RunClock calls it with the lock held, inside the waits'
        // predicates too.
        return std::any_of(devices_.begin(), devices_.end(), [](const Device& d) { return d.started; });
    }

    void SoundCard::RunClock()
    {
        try
        {
            // The lock is held throughout except while waiting, so Tick and the device callbacks
            // it runs exclude InitDevice, StartDevice, StopDevice and ForgetDevice.
            std::unique_lock lock(mutex_);
            SteadyClock::time_point next;
            bool running = false;
            while (!shutDown_)
            {
                if (!AnyStarted())
                {
                    running = false;
                    wake_.wait(lock, [this] { return shutDown_ || AnyStarted(); });
                    continue;
                }
                // The schedule restarts from now whenever devices start after a pause, so idle
                // time is not caught up.
                if (!running)
                {
                    next = SteadyClock::now();
                    running = true;
                }
                next += kPeriod;
                // True only when shutDown_ is set, which ends the loop without a further tick;
                // otherwise the period has passed.
                if (wake_.wait_until(lock, next, [this] { return shutDown_; }))
                {
                    break;
                }
                Tick();
                // Within 200 ms of lag, missed ticks run back to back: 50 ms behind means five
                // immediate ticks. Beyond it, say after a 500 ms stall, next jumps to now and the
                // missed periods are dropped.
                if (const auto now = SteadyClock::now(); now - next > kMaxLag)
                {
                    next = now;
                }
            }
        }
        // The devices' callbacks are the system's code, called from a thread
        // it does not own, as an audio thread on Windows: a fault of the
        // simulated process that leaves one goes where an unhandled
        // structured exception goes.
        catch (const StructuredException& exception)
        {
            Unhandled(exception.Pointers());
        }
        catch (const AccessViolation& violation)
        {
            Unhandled(FromAccessViolation(violation));
        }
        catch (const std::exception& e)
        {
            // Any other exception ends the clock thread once traced, so no device is fed
            // afterwards.
            trace::Record({{"type", "sim_error"}, {"what", std::string("audio clock: ") + e.what()}});
        }
    }

    void SoundCard::Tick()
    {
        // mix_ sums in 32 bits so several playback devices cannot overflow before the clamp below.
        bool played = false;
        std::fill(mix_.begin(), mix_.end(), 0);
        for (Device& entry : devices_)
        {
            if (!entry.started)
            {
                continue;
            }
            if (entry.type == ma_device_type_capture)
            {
                // Each capture device reads the signal from its own position, 480 samples a tick,
                // so two microphones opened at different times hear different parts of a
                // recording.
                setup_.microphone.Render(entry.position, microphone_);
                entry.position += kPeriodFrames;
                ma_device_handle_backend_data_callback(entry.device, nullptr, microphone_.data(), kPeriodFrames);
                continue;
            }
            // Zeroed before each playback device's callback, so no earlier device's samples carry
            // over into this one.
            std::fill(speaker_.begin(), speaker_.end(), std::int16_t{0});
            ma_device_handle_backend_data_callback(entry.device, speaker_.data(), nullptr, kPeriodFrames);
            std::transform(mix_.begin(), mix_.end(), speaker_.begin(), mix_.begin(),
                           [](std::int32_t sum, std::int16_t sample) { return sum + sample; });
            played = true;
        }
        // The speakers get a period only when some playback device ran and speakers are set;
        // Shutdown's reset leaves them null.
        if (played && setup_.speakers != nullptr)
        {
            // Example: two devices at 30000 each sum to 60000, which is clamped to 32767.
            std::transform(mix_.begin(), mix_.end(), mixed_.begin(), [](std::int32_t sum) {
                return static_cast<std::int16_t>(std::clamp<std::int32_t>(sum, std::numeric_limits<std::int16_t>::min(),
                                                                          std::numeric_limits<std::int16_t>::max()));
            });
            setup_.speakers->Append(mixed_);
        }
    }
}
