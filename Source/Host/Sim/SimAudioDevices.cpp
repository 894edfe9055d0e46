#include "Host/Public/AudioDevices.h"
#include "Host/Sim/SimAudioDevices.h"

#include "Host/Sim/Audio/SoundCard.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace host::sim::audio_devices
{
    namespace
    {
        struct State
        {
            std::mutex mutex;
            audio::SoundCardSetup setup;
            std::unique_ptr<audio::SoundCard> card;
            // Cards reset while the system still had devices open on them:
            // their contexts must outlive those devices, so they are kept
            // (stopped) until the process ends.
            std::vector<std::unique_ptr<audio::SoundCard>> retired;
        };

        // Never destroyed: at exit a card's clock may still be running, and
        // its recording is complete at every moment anyway.
        State& Current()
        {
            static State* state = new State;
            return *state;
        }

        audio::MicrophoneSignal Signal(const CaptureSource& source)
        {
            return std::visit(
                [](const auto& s) {
                    using T = std::decay_t<decltype(s)>;
                    if constexpr (std::is_same_v<T, Tone>)
                    {
                        return audio::MicrophoneSignal::Tone(s.frequency, s.amplitude);
                    }
                    else if constexpr (std::is_same_v<T, WavFile>)
                    {
                        return audio::MicrophoneSignal::Recording(audio::DecodeForMicrophone(s.path));
                    }
                    else
                    {
                        return audio::MicrophoneSignal();
                    }
                },
                source);
        }
    }

    void Configure(const AudioSetup& setup)
    {
        audio::SoundCardSetup next;
        next.microphone = Signal(setup.capture);
        next.failCaptureInit = setup.failCaptureInit;
        next.failCaptureStart = setup.failCaptureStart;
        next.failPlaybackInit = setup.failPlaybackInit;
        next.failPlaybackStart = setup.failPlaybackStart;

        State& state = Current();
        std::lock_guard lock(state.mutex);
        if (state.card != nullptr)
        {
            throw std::logic_error("the audio devices are set up before the run opens them");
        }
        if (!setup.playbackWav.empty())
        {
            next.speakers = std::make_shared<audio::WavRecorder>(setup.playbackWav, 2, audio::kSampleRate);
        }
        state.setup = std::move(next);
    }

    void Reset()
    {
        State& state = Current();
        std::lock_guard lock(state.mutex);
        if (state.card != nullptr)
        {
            state.card->Shutdown();
            if (state.card->OpenDevices() != 0)
            {
                state.retired.push_back(std::move(state.card));
            }
            state.card.reset();
        }
        state.setup = {};
    }
}

ma_context* host::audio::DeviceContext()
{
    auto& state = sim::audio_devices::Current();
    std::lock_guard lock(state.mutex);
    if (state.card == nullptr)
    {
        state.card = std::make_unique<sim::audio::SoundCard>(state.setup);
    }
    return state.card->Context();
}

bool host::audio::CanCloseDevicesAtExit()
{
    // The simulated sound card's clock runs on until the run ends, so a
    // device closed while the process terminates still stops cleanly.
    return true;
}
