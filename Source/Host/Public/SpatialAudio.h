#pragma once

#include <cstdint>
#include <memory>

// Positional audio as X3DAudio computes it, for one mono emitter and a
// stereo listener: the per-channel gains of the emitter.
namespace host::audio
{
    struct Vector3
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    struct CurvePoint
    {
        float distance = 0.0f; // normalised: the curve's distance scaler is 1.0 here
        float gain = 0.0f;
    };

    struct Listener
    {
        Vector3 front;
        Vector3 top;
        Vector3 position;
        Vector3 velocity;
    };

    // A one-channel emitter without a cone or an orientation.
    struct Emitter
    {
        Vector3 position;
        Vector3 velocity;
        float innerRadius = 0.0f;
        float innerRadiusAngle = 0.0f;
        // A piecewise-linear volume curve over the distance divided by the
        // scaler; at most 8 points, the first at 0.
        const CurvePoint* volumeCurve = nullptr;
        std::uint32_t volumeCurvePoints = 0;
        float curveDistanceScaler = 1.0f;
        float dopplerScaler = 1.0f;
    };

    // Front left and front right.
    inline constexpr std::uint32_t kSpeakerStereo = 0x3;

    // X3DAudio's matrix calculation (X3DAudioInitialize and X3DAudioCalculate
    // with X3DAUDIO_CALCULATE_MATRIX only, one source channel, two destination
    // channels). Windows calls the real one in XAudio2_9.dll by ordinal;
    // elsewhere our own implementation of the same model stands in.
    class ISpatialAudio
    {
    public:
        virtual ~ISpatialAudio() = default;

        // X3DAudioCalculate: `matrix[0]` is the gain towards the first
        // destination channel (front left), `matrix[1]` towards the second.
        virtual void CalculateMatrix(const Listener& listener, const Emitter& emitter, float (&matrix)[2]) const = 0;
    };

    // X3DAudioInitialize with the speaker mask and the speed of sound.
    // Null, with the HRESULT in `result`, when it fails (or the library
    // cannot be loaded: then a failure HRESULT of the missing module).
    std::unique_ptr<ISpatialAudio> InitializeSpatialAudio(std::uint32_t speakerMask, float speedOfSound,
                                                          std::int32_t& result);
}
