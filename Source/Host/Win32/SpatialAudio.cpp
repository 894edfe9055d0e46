/*
 * Computes, through X3DAudio loaded at run time, the gains that place one single-channel emitter
 * in a two-channel mix. InitializeSpatialAudio loads the library, looks up both exports by ordinal
 * and builds a SpatialAudio that owns the module and the calculate pointer. It then lets the
 * initialize export write the opaque handle straight into that object, and returns the object only
 * if that call succeeds. Each CalculateMatrix call copies the seam's listener and emitter into the
 * packed mirror structures and asks for the matrix alone. The module stays loaded for as long as
 * the object does, because the stored function pointer points into it.
 */
#include "Host/Public/SpatialAudio.h"

// X3DAudio as Windows 10 and later carry it in XAudio2_9.dll: LoadLibraryExW
// (from the system folder only), X3DAudioInitialize (ordinal 6) and
// X3DAudioCalculate (ordinal 5) taken with GetProcAddress, and FreeLibrary
// when the object goes. No SDK
// header is used: the structures are mirrored below as x3daudio.h declares
// them (packed to 1 byte), checked against their 32-bit layout.

#include <windows.h>

#include <cstddef>
#include <type_traits>
#include <utility>

namespace
{
    namespace x3d
    {
#pragma pack(push, 1)
        struct Vector // X3DAUDIO_VECTOR
        {
            float x;
            float y;
            float z;
        };

        struct DistanceCurvePoint // X3DAUDIO_DISTANCE_CURVE_POINT
        {
            float Distance;
            float DSPSetting;
        };

        // pPoints is read as an array of PointCount entries. In CalculateMatrix it points straight
        // at the emitter's own array, not a copy, so that array must stay valid for the whole
        // call.
        struct DistanceCurve // X3DAUDIO_DISTANCE_CURVE
        {
            DistanceCurvePoint* pPoints;
            std::uint32_t PointCount;
        };

        struct Cone; // X3DAUDIO_CONE, only ever passed as null

        struct Listener // X3DAUDIO_LISTENER
        {
            Vector OrientFront;
            Vector OrientTop;
            Vector Position;
            Vector Velocity;
            Cone* pCone;
        };

        struct Emitter // X3DAUDIO_EMITTER
        {
            Cone* pCone;
            Vector OrientFront;
            Vector OrientTop;
            Vector Position;
            Vector Velocity;
            float InnerRadius;
            float InnerRadiusAngle;
            std::uint32_t ChannelCount;
            float ChannelRadius;
            float* pChannelAzimuths;
            DistanceCurve* pVolumeCurve;
            DistanceCurve* pLFECurve;
            DistanceCurve* pLPFDirectCurve;
            DistanceCurve* pLPFReverbCurve;
            DistanceCurve* pReverbCurve;
            float CurveDistanceScaler;
            float DopplerScaler;
        };

        // The caller provides pMatrixCoefficients with room for SrcChannelCount * DstChannelCount
        // floats. Here every other field starts at zero and nothing reads it back.
        struct DspSettings // X3DAUDIO_DSP_SETTINGS
        {
            float* pMatrixCoefficients;
            float* pDelayTimes;
            std::uint32_t SrcChannelCount;
            std::uint32_t DstChannelCount;
            float LPFDirectCoefficient;
            float LPFReverbCoefficient;
            float ReverbLevel;
            float DopplerFactor;
            float EmitterToListenerAngle;
            float EmitterToListenerDistance;
            float EmitterVelocityComponent;
            float ListenerVelocityComponent;
        };
#pragma pack(pop)

        // X3DAUDIO_HANDLE: X3DAUDIO_HANDLE_BYTESIZE opaque bytes.
        using Handle = BYTE[20];

        // Passed alone, so the call computes only the matrix; the delay, filter, reverb and
        // Doppler outputs are not requested.
        inline constexpr std::uint32_t kCalculateMatrix = 0x00000001; // X3DAUDIO_CALCULATE_MATRIX

        // Both use the C calling convention (STDAPIVCALLTYPE).
        using InitializeFunction = HRESULT(__cdecl*)(std::uint32_t speakerChannelMask, float speedOfSound,
                                                     Handle instance);
        using CalculateFunction = void(__cdecl*)(const Handle instance, const Listener* listener,
                                                 const Emitter* emitter, std::uint32_t flags, DspSettings* settings);

        // Looked up through MAKEINTRESOURCEA, so GetProcAddress receives the number itself rather
        // than an export name.
        inline constexpr WORD kCalculateOrdinal = 5;
        inline constexpr WORD kInitializeOrdinal = 6;

        // Every pointer in these layouts is 4 bytes, so a 64-bit build stops here at compile time
        // instead of handing over structures with the wrong shape.
        static_assert(sizeof(void*) == 4, "the layouts below are those of the 32-bit library");
        static_assert(sizeof(Handle) == 20);
        static_assert(sizeof(Vector) == 12);
        static_assert(sizeof(DistanceCurvePoint) == 8);
        static_assert(offsetof(DistanceCurvePoint, Distance) == 0);
        static_assert(offsetof(DistanceCurvePoint, DSPSetting) == 4);
        static_assert(sizeof(DistanceCurve) == 8);
        static_assert(offsetof(DistanceCurve, pPoints) == 0);
        static_assert(offsetof(DistanceCurve, PointCount) == 4);
        // Four 12-byte vectors plus one 4-byte pointer: 48 + 4 = 52.
        static_assert(sizeof(Listener) == 52);
        static_assert(offsetof(Listener, OrientFront) == 0);
        static_assert(offsetof(Listener, OrientTop) == 12);
        static_assert(offsetof(Listener, Position) == 24);
        static_assert(offsetof(Listener, Velocity) == 36);
        static_assert(offsetof(Listener, pCone) == 48);
        // Worked total: pointer 4, four vectors 48, two floats 8, count 4, radius 4, six pointers
        // 24, two floats 8, which gives 100.
        static_assert(sizeof(Emitter) == 100);
        static_assert(offsetof(Emitter, pCone) == 0);
        static_assert(offsetof(Emitter, OrientFront) == 4);
        static_assert(offsetof(Emitter, OrientTop) == 16);
        static_assert(offsetof(Emitter, Position) == 28);
        static_assert(offsetof(Emitter, Velocity) == 40);
        static_assert(offsetof(Emitter, InnerRadius) == 52);
        static_assert(offsetof(Emitter, InnerRadiusAngle) == 56);
        static_assert(offsetof(Emitter, ChannelCount) == 60);
        static_assert(offsetof(Emitter, ChannelRadius) == 64);
        static_assert(offsetof(Emitter, pChannelAzimuths) == 68);
        static_assert(offsetof(Emitter, pVolumeCurve) == 72);
        static_assert(offsetof(Emitter, pLFECurve) == 76);
        static_assert(offsetof(Emitter, pLPFDirectCurve) == 80);
        static_assert(offsetof(Emitter, pLPFReverbCurve) == 84);
        static_assert(offsetof(Emitter, pReverbCurve) == 88);
        static_assert(offsetof(Emitter, CurveDistanceScaler) == 92);
        static_assert(offsetof(Emitter, DopplerScaler) == 96);
        // Two pointers (8), two counts (8) and eight floats (32) give 48.
        static_assert(sizeof(DspSettings) == 48);
        static_assert(offsetof(DspSettings, pMatrixCoefficients) == 0);
        static_assert(offsetof(DspSettings, pDelayTimes) == 4);
        static_assert(offsetof(DspSettings, SrcChannelCount) == 8);
        static_assert(offsetof(DspSettings, DstChannelCount) == 12);
        static_assert(offsetof(DspSettings, LPFDirectCoefficient) == 16);
        static_assert(offsetof(DspSettings, LPFReverbCoefficient) == 20);
        static_assert(offsetof(DspSettings, ReverbLevel) == 24);
        static_assert(offsetof(DspSettings, DopplerFactor) == 28);
        static_assert(offsetof(DspSettings, EmitterToListenerAngle) == 32);
        static_assert(offsetof(DspSettings, EmitterToListenerDistance) == 36);
        static_assert(offsetof(DspSettings, EmitterVelocityComponent) == 40);
        static_assert(offsetof(DspSettings, ListenerVelocityComponent) == 44);

        // The seam's curve points are handed over as they are.
        static_assert(std::is_standard_layout_v<host::audio::CurvePoint>);
        // With matching size and offsets, CalculateMatrix can reinterpret the seam's point array
        // as DistanceCurvePoint without copying it.
        static_assert(sizeof(host::audio::CurvePoint) == sizeof(DistanceCurvePoint));
        static_assert(offsetof(host::audio::CurvePoint, distance) == offsetof(DistanceCurvePoint, Distance));
        static_assert(offsetof(host::audio::CurvePoint, gain) == offsetof(DistanceCurvePoint, DSPSetting));
    }

    // Copies component by component, with no change of axes or handedness.
    x3d::Vector ToVector(const host::audio::Vector3& vector)
    {
        return x3d::Vector{vector.x, vector.y, vector.z};
    }

    // The failure of the last Windows call as an HRESULT, never a success.
    HRESULT LastErrorResult()
    {
        const DWORD error = GetLastError();
        // A failed call that left no error code still reports E_FAIL, so callers can rely on
        // FAILED(). For example, ERROR_MOD_NOT_FOUND (126) becomes 0x8007007E.
        return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
    }

    // Deleter for Module, so the library is released on each early return in
    // InitializeSpatialAudio and when SpatialAudio is destroyed.
    struct ModuleRelease
    {
        void operator()(HMODULE module) const
        {
            FreeLibrary(module);
        }
    };
    using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleRelease>;

    class SpatialAudio final : public host::audio::ISpatialAudio
    {
    public:
        // Takes ownership of the loaded module. instance_ stays zeroed until the initialize export
        // fills it through Instance().
        SpatialAudio(Module module, x3d::CalculateFunction calculate)
            : module_(std::move(module)), calculate_(calculate)
        {
        }

        // Returned by reference so the initialize export writes into the object's own storage.
        // This must happen before any CalculateMatrix call.
        x3d::Handle& Instance()
        {
            return instance_;
        }

        // Fills matrix[0] with the front-left gain and matrix[1] with the front-right gain.
        // Nothing reports a failure; the calculate export returns no result.
        void CalculateMatrix(const host::audio::Listener& listener, const host::audio::Emitter& emitter,
                             float (&matrix)[2]) const override
        {
            const x3d::Listener x3dListener{
                .OrientFront = ToVector(listener.front),
                .OrientTop = ToVector(listener.top),
                .Position = ToVector(listener.position),
                .Velocity = ToVector(listener.velocity),
                .pCone = nullptr,
            };
            // X3DAudio only reads the points.
            x3d::DistanceCurve volumeCurve{
                .pPoints = const_cast<x3d::DistanceCurvePoint*>(
                    reinterpret_cast<const x3d::DistanceCurvePoint*>(emitter.volumeCurve)),
                .PointCount = emitter.volumeCurvePoints,
            };
            // A curve is used only when the pointer is set and at least one point is given. For
            // example, a non-null array with volumeCurvePoints 0 falls back to the default curve.
            const bool hasCurve = emitter.volumeCurve != nullptr && emitter.volumeCurvePoints > 0;
            // One channel without a cone: the matrix calculation reads
            // neither the orientation nor the channel radius and azimuths.
            const x3d::Emitter x3dEmitter{
                .pCone = nullptr,
                .OrientFront = {},
                .OrientTop = {},
                .Position = ToVector(emitter.position),
                .Velocity = ToVector(emitter.velocity),
                .InnerRadius = emitter.innerRadius,
                .InnerRadiusAngle = emitter.innerRadiusAngle,
                .ChannelCount = 1,
                .ChannelRadius = 0.0f,
                .pChannelAzimuths = nullptr,
                // Without a curve, X3DAudio's default one (the inverse square law).
                .pVolumeCurve = hasCurve ? &volumeCurve : nullptr,
                .pLFECurve = nullptr,
                .pLPFDirectCurve = nullptr,
                .pLPFReverbCurve = nullptr,
                .pReverbCurve = nullptr,
                .CurveDistanceScaler = emitter.curveDistanceScaler,
                .DopplerScaler = emitter.dopplerScaler,
            };
            // Source channel S to destination channel D lands at
            // [SrcChannelCount * D + S]: front left first, then front right.
            x3d::DspSettings settings{};
            // The two-float array matches SrcChannelCount 1 times DstChannelCount 2.
            settings.pMatrixCoefficients = matrix;
            settings.SrcChannelCount = 1;
            settings.DstChannelCount = 2;
            // The only output is what the library writes into matrix through settings.
            calculate_(instance_, &x3dListener, &x3dEmitter, x3d::kCalculateMatrix, &settings);
        }

    private:
        // Keeps the library loaded while calculate_ and instance_ are in use.
        Module module_;
        x3d::CalculateFunction calculate_;
        x3d::Handle instance_ = {};
    };
}

// On return, result holds the load or lookup failure, or otherwise the initialize export's own
// HRESULT. The pointer is null exactly when that HRESULT is a failure.
std::unique_ptr<host::audio::ISpatialAudio> host::audio::InitializeSpatialAudio(std::uint32_t speakerMask,
                                                                                float speedOfSound,
                                                                                std::int32_t& result)
{
    // A system component: only the system folder is searched, never the
    // game's folder or the current directory.
    Module module(LoadLibraryExW(L"XAudio2_9.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (module == nullptr)
    {
        result = LastErrorResult();
        return nullptr;
    }
    const auto initialize = reinterpret_cast<x3d::InitializeFunction>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), MAKEINTRESOURCEA(x3d::kInitializeOrdinal))));
    const auto calculate = reinterpret_cast<x3d::CalculateFunction>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), MAKEINTRESOURCEA(x3d::kCalculateOrdinal))));
    // Either export being absent fails the whole setup. The module is freed as it goes out of
    // scope.
    if (initialize == nullptr || calculate == nullptr)
    {
        result = LastErrorResult();
        return nullptr;
    }

    // The object is built before initialize runs, because the handle must live inside it. If
    // initialize fails, the object and the module it owns are destroyed on return.
    auto audio = std::make_unique<SpatialAudio>(std::move(module), calculate);
    const HRESULT initialized = initialize(speakerMask, speedOfSound, audio->Instance());
    result = initialized;
    if (FAILED(initialized))
    {
        return nullptr;
    }
    return audio;
}
