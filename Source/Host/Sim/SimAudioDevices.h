#pragma once

#include <filesystem>
#include <variant>

// The simulated process's audio devices, as a run sets them up. The system
// opens its devices in host::audio::DeviceContext() (Host/Public/AudioDevices.h),
// the context of the simulated sound card (Host/Sim/Audio/SoundCard.h): its
// microphone plays the configured signal in real time, its speakers record
// what the devices play to a WAV file.
namespace host::sim::audio_devices
{
    // The microphone hears nothing.
    struct Silence
    {
    };

    // A sine tone: 0 < frequency < 24000 Hz, amplitude 0..1 of full scale.
    struct Tone
    {
        double frequency = 440.0;
        double amplitude = 0.5;
    };

    // An audio file (WAV, FLAC or MP3), converted to 16-bit mono at 48 kHz and
    // played once from the start of each capture device, then silence.
    struct WavFile
    {
        std::filesystem::path path;
    };

    using CaptureSource = std::variant<Silence, Tone, WavFile>;

    struct AudioSetup
    {
        CaptureSource capture = Silence{};
        // Where the speakers' sound is recorded (16-bit stereo WAV at 48 kHz);
        // empty: it is not recorded.
        std::filesystem::path playbackWav;
        // ma_device_init of that kind of device fails
        // (MA_FAILED_TO_OPEN_BACKEND_DEVICE), or ma_device_start does
        // (MA_FAILED_TO_START_BACKEND_DEVICE).
        bool failCaptureInit = false;
        bool failCaptureStart = false;
        bool failPlaybackInit = false;
        bool failPlaybackStart = false;
    };

    // Sets up the devices of the coming run, before the system asks for the
    // context. Decodes the microphone's file and creates the recording (an
    // empty WAV file) at once. Throws std::invalid_argument for a tone out of
    // range, std::runtime_error when the file cannot be decoded or the
    // recording cannot be created, and std::logic_error once the context
    // exists (reset first). Without a call, the run has silence, no recording
    // and no faults.
    void Configure(const AudioSetup& setup);

    // Ends the run's sound card: its clock stops, the recording is closed
    // (complete and valid) and the configuration returns to the default. A
    // device the system left open stays usable for stopping and
    // uninitialising, but gets no more data. The next DeviceContext() makes a
    // new card.
    void Reset();
}
