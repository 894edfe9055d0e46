#include "Host/Public/SpatialAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{
    using host::audio::CurvePoint;
    using host::audio::Emitter;
    using host::audio::Listener;
    using host::audio::Vector3;

    constexpr float kPi = std::numbers::pi_v<float>;
    constexpr float kTolerance = 1e-4f;

    // The voice chat's volume curve and scaler.
    const std::vector<CurvePoint> kVoiceCurve = {{0.0f, 1.0f}, {0.1f, 0.7f}, {0.6f, 0.3f}, {1.0f, 0.0f}};
    constexpr float kVoiceScaler = 35.0f;
    // Full volume at every distance: the cases about direction only.
    const std::vector<CurvePoint> kFlatCurve = {{0.0f, 1.0f}, {1.0f, 1.0f}};
    // A curve that ends above silence, to show the end is held, not extended.
    const std::vector<CurvePoint> kFallingCurve = {{0.0f, 1.0f}, {1.0f, 0.25f}};

    // X3DAudio's own convention: looking along +z, +y up, +x to the right.
    Listener AtOrigin()
    {
        Listener listener;
        listener.front = {0.0f, 0.0f, 1.0f};
        listener.top = {0.0f, 1.0f, 0.0f};
        return listener;
    }

    struct MatrixCase
    {
        std::string name;
        Listener listener;
        Vector3 emitterAt;
        float innerRadius = 0.0f;
        float innerRadiusAngle = 0.0f;
        const std::vector<CurvePoint>* curve = nullptr;
        float scaler = 1.0f;
        float left = 0.0f;
        float right = 0.0f;
    };

    // Gains below are worked out from the model: distance d, normalised
    // distance n = d / scaler, volume v from the curve, lateral s =
    // sin(azimuth), spread b, pan p = s * sin(b) / b, t = (p + 1) * pi / 4,
    // left = v * cos t, right = v * sin t.
    std::vector<MatrixCase> MatrixCases()
    {
        return {
            // s = 0, b = 0: p = 0, t = pi/4, cos t = sin t = sqrt(1/2) = 0.70711.
            {"StraightAheadIsEqual", AtOrigin(), {0.0f, 0.0f, 10.0f}, 0.0f, 0.0f, &kFlatCurve, 100.0f, 0.70711f,
             0.70711f},
            // Behind: s = 0 as ahead.
            {"BehindIsEqual", AtOrigin(), {0.0f, 0.0f, -10.0f}, 0.0f, 0.0f, &kFlatCurve, 100.0f, 0.70711f, 0.70711f},
            // Above: no horizontal offset, s = 0.
            {"AboveIsEqual", AtOrigin(), {0.0f, 10.0f, 0.0f}, 0.0f, 0.0f, &kFlatCurve, 100.0f, 0.70711f, 0.70711f},
            // s = 1: p = 1, t = pi/2: left cos = 0, right sin = 1.
            {"FullyRight", AtOrigin(), {10.0f, 0.0f, 0.0f}, 0.0f, 0.0f, &kFlatCurve, 100.0f, 0.0f, 1.0f},
            // s = -1: p = -1, t = 0: left 1, right 0.
            {"FullyLeft", AtOrigin(), {-10.0f, 0.0f, 0.0f}, 0.0f, 0.0f, &kFlatCurve, 100.0f, 1.0f, 0.0f},
            // s = sin(pi/4) = 0.70711, t = 1.70711 * pi/4 = 1.34076:
            // cos = 0.22801, sin = 0.97366.
            {"HalfRight", AtOrigin(), {10.0f, 0.0f, 10.0f}, 0.0f, 0.0f, &kFlatCurve, 100.0f, 0.22801f, 0.97366f},
            // The height of the emitter does not move it: s = 10 / 10 = 1.
            {"RightAndAboveIsRight", AtOrigin(), {10.0f, 5.0f, 0.0f}, 0.0f, 0.0f, &kFlatCurve, 100.0f, 0.0f, 1.0f},
            // Curve points: d = 3.5, n = 0.1, v = 0.7; ahead: 0.7 * 0.70711 = 0.49497.
            {"CurvePointAtTenth", AtOrigin(), {0.0f, 0.0f, 3.5f}, 0.0f, 0.0f, &kVoiceCurve, kVoiceScaler, 0.49497f,
             0.49497f},
            // d = 21, n = 0.6, v = 0.3: 0.3 * 0.70711 = 0.21213.
            {"CurvePointAtSixTenths", AtOrigin(), {0.0f, 0.0f, 21.0f}, 0.0f, 0.0f, &kVoiceCurve, kVoiceScaler,
             0.21213f, 0.21213f},
            // Between points: d = 1.75, n = 0.05, halfway from (0, 1) to
            // (0.1, 0.7): v = 0.85; 0.85 * 0.70711 = 0.60104.
            {"BetweenFirstPoints", AtOrigin(), {0.0f, 0.0f, 1.75f}, 0.0f, 0.0f, &kVoiceCurve, kVoiceScaler, 0.60104f,
             0.60104f},
            // d = 12.25, n = 0.35, halfway from (0.1, 0.7) to (0.6, 0.3):
            // v = 0.5; 0.5 * 0.70711 = 0.35355.
            {"BetweenMiddlePoints", AtOrigin(), {0.0f, 0.0f, 12.25f}, 0.0f, 0.0f, &kVoiceCurve, kVoiceScaler,
             0.35355f, 0.35355f},
            // d = 28, n = 0.8, halfway from (0.6, 0.3) to (1, 0): v = 0.15;
            // fully right: (0, 0.15).
            {"BetweenLastPointsToTheRight", AtOrigin(), {28.0f, 0.0f, 0.0f}, 0.0f, 0.0f, &kVoiceCurve, kVoiceScaler,
             0.0f, 0.15f},
            // d = 35, n = 1: the last point, v = 0.
            {"AtTheLastPointSilent", AtOrigin(), {0.0f, 0.0f, 35.0f}, 0.0f, 0.0f, &kVoiceCurve, kVoiceScaler, 0.0f,
             0.0f},
            // d = 70, n = 2: held at the last point, v = 0.
            {"BeyondTheLastPointSilent", AtOrigin(), {0.0f, 0.0f, 70.0f}, 0.0f, 0.0f, &kVoiceCurve, kVoiceScaler,
             0.0f, 0.0f},
            // d = 20 with scaler 10, n = 2: held at the last point, v = 0.25
            // (the line through the points would give -0.5); ahead: 0.25 *
            // 0.70711 = 0.17678.
            {"BeyondTheLastPointHeld", AtOrigin(), {0.0f, 0.0f, 20.0f}, 0.0f, 0.0f, &kFallingCurve, 10.0f, 0.17678f,
             0.17678f},
            // Outside the inner radius (d = 10 > 3) the arc is the inner
            // radius angle: b = pi/4, sin(b) / b = 0.70711 / 0.78540 =
            // 0.90032; s = 1: p = 0.90032, t = 1.90032 * pi/4 = 1.49251:
            // cos = 0.07821, sin = 0.99694.
            {"InnerRadiusAngleWidensAPoint", AtOrigin(), {10.0f, 0.0f, 0.0f}, 3.0f, kPi / 4.0f, &kFlatCurve, 100.0f,
             0.07821f, 0.99694f},
            // At the rim (d = 3) the same as outside.
            {"AtTheInnerRadius", AtOrigin(), {3.0f, 0.0f, 0.0f}, 3.0f, kPi / 4.0f, &kFlatCurve, 100.0f, 0.07821f,
             0.99694f},
            // Halfway in (d = 1.5 of 3): b = pi/4 + (pi - pi/4) * 0.5 = 5pi/8 =
            // 1.96350, sin(b) / b = 0.92388 / 1.96350 = 0.47053; p = 0.47053,
            // t = 1.47053 * pi/4 = 1.15495: cos = 0.40396, sin = 0.91477.
            {"InsideTheInnerRadius", AtOrigin(), {1.5f, 0.0f, 0.0f}, 3.0f, kPi / 4.0f, &kFlatCurve, 100.0f, 0.40396f,
             0.91477f},
            // Without an angle, halfway in: b = pi * 0.5, sin(b) / b = 1 /
            // 1.57080 = 0.63662; t = 1.63662 * pi/4 = 1.28540: cos = 0.28154,
            // sin = 0.95955.
            {"InsideTheInnerRadiusWithoutAngle", AtOrigin(), {1.5f, 0.0f, 0.0f}, 3.0f, 0.0f, &kFlatCurve, 100.0f,
             0.28154f, 0.95955f},
            // Almost at the centre: b = pi/4 + 3pi/4 * (1 - 0.03 / 3) =
            // 3.11803, sin(b) / b = 0.02356 / 3.11803 = 0.00756; t = 1.00756 *
            // pi/4 = 0.79133: cos = 0.70290, sin = 0.71129.
            {"NearTheCentreAlmostEqual", AtOrigin(), {0.03f, 0.0f, 0.0f}, 3.0f, kPi / 4.0f, &kFlatCurve, 100.0f,
             0.70290f, 0.71129f},
            // At the centre: b = pi, sin(b) = 0: p = 0, equal gains.
            {"AtTheCentreEqual", AtOrigin(), {0.0f, 0.0f, 0.0f}, 3.0f, kPi / 4.0f, &kFlatCurve, 100.0f, 0.70711f,
             0.70711f},
        };
    }

    Emitter MakeEmitter(const MatrixCase& c)
    {
        Emitter emitter;
        emitter.position = c.emitterAt;
        emitter.innerRadius = c.innerRadius;
        emitter.innerRadiusAngle = c.innerRadiusAngle;
        emitter.volumeCurve = c.curve->data();
        emitter.volumeCurvePoints = static_cast<std::uint32_t>(c.curve->size());
        emitter.curveDistanceScaler = c.scaler;
        return emitter;
    }

    std::unique_ptr<host::audio::ISpatialAudio> Stereo()
    {
        std::int32_t result = -1;
        auto spatial = host::audio::InitializeSpatialAudio(host::audio::kSpeakerStereo, 343.0f, result);
        EXPECT_EQ(result, 0);
        return spatial;
    }

    TEST(SpatialAudio, MatrixFollowsDirectionSpreadAndDistance)
    {
        const auto spatial = Stereo();
        ASSERT_NE(spatial, nullptr);
        for (const MatrixCase& c : MatrixCases())
        {
            float matrix[2] = {-1.0f, -1.0f};
            spatial->CalculateMatrix(c.listener, MakeEmitter(c), matrix);
            EXPECT_NEAR(matrix[0], c.left, kTolerance) << c.name;
            EXPECT_NEAR(matrix[1], c.right, kTolerance) << c.name;
        }
    }

    // The whole frame moves with the listener: a listener elsewhere, turned to
    // look along +x (its right is then -z), hears an emitter 10 to its right
    // as fully right, and one 10 ahead as centred.
    TEST(SpatialAudio, ListenerPositionAndOrientationTurnTheFrame)
    {
        const auto spatial = Stereo();
        ASSERT_NE(spatial, nullptr);
        Listener listener;
        listener.front = {1.0f, 0.0f, 0.0f};
        listener.top = {0.0f, 1.0f, 0.0f};
        listener.position = {50.0f, 7.0f, -20.0f};
        // right = top x front = (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
        MatrixCase toTheRight{"", listener, {50.0f, 7.0f, -30.0f}, 0.0f, 0.0f, &kFlatCurve, 100.0f};
        MatrixCase ahead{"", listener, {60.0f, 7.0f, -20.0f}, 0.0f, 0.0f, &kFlatCurve, 100.0f};
        float matrix[2] = {};
        spatial->CalculateMatrix(listener, MakeEmitter(toTheRight), matrix);
        EXPECT_NEAR(matrix[0], 0.0f, kTolerance);
        EXPECT_NEAR(matrix[1], 1.0f, kTolerance);
        spatial->CalculateMatrix(listener, MakeEmitter(ahead), matrix);
        EXPECT_NEAR(matrix[0], 0.70711f, kTolerance);
        EXPECT_NEAR(matrix[1], 0.70711f, kTolerance);
    }

    // The voice chat passes the game's vectors (z up, right-handed) as they
    // are and reads matrix[1] as the game's left. Facing +y with z up, the
    // game's left is -x: right = top x front = (0, 0, 1) x (0, 1, 0) =
    // (-1, 0, 0), so an emitter at -x lies on X3DAudio's right, the second
    // channel.
    TEST(SpatialAudio, GameConventionPutsTheGamesLeftInTheSecondChannel)
    {
        const auto spatial = Stereo();
        ASSERT_NE(spatial, nullptr);
        Listener listener;
        listener.front = {0.0f, 1.0f, 0.0f};
        listener.top = {0.0f, 0.0f, 1.0f};
        Emitter emitter;
        emitter.position = {-10.0f, 0.0f, 0.0f};
        emitter.innerRadius = 3.0f;
        emitter.innerRadiusAngle = kPi / 4.0f;
        emitter.volumeCurve = kVoiceCurve.data();
        emitter.volumeCurvePoints = static_cast<std::uint32_t>(kVoiceCurve.size());
        emitter.curveDistanceScaler = kVoiceScaler;
        emitter.dopplerScaler = 1.0f;
        float matrix[2] = {};
        spatial->CalculateMatrix(listener, emitter, matrix);
        EXPECT_GT(matrix[1], matrix[0]);
        // d = 10, n = 0.28571: v = 0.7 - 0.4 * (0.18571 / 0.5) = 0.55143;
        // outside the inner radius, p = 0.90032 (above): 0.55143 * 0.07821 =
        // 0.04313 and 0.55143 * 0.99694 = 0.54974.
        EXPECT_NEAR(matrix[0], 0.04313f, kTolerance);
        EXPECT_NEAR(matrix[1], 0.54974f, kTolerance);

        // The game's right (+x) is the first channel.
        emitter.position = {10.0f, 0.0f, 0.0f};
        spatial->CalculateMatrix(listener, emitter, matrix);
        EXPECT_NEAR(matrix[0], 0.54974f, kTolerance);
        EXPECT_NEAR(matrix[1], 0.04313f, kTolerance);
    }

    // Without a curve, X3DAudio's default: full volume up to the scaler's
    // distance, scaler / distance beyond.
    TEST(SpatialAudio, DefaultCurveIsInverseDistanceBeyondTheScaler)
    {
        const auto spatial = Stereo();
        ASSERT_NE(spatial, nullptr);
        Emitter emitter;
        emitter.curveDistanceScaler = 10.0f;
        const struct
        {
            float distance;
            float volume;
        } cases[] = {{5.0f, 1.0f}, {10.0f, 1.0f}, {20.0f, 0.5f}, {40.0f, 0.25f}};
        for (const auto& c : cases)
        {
            emitter.position = {0.0f, 0.0f, c.distance};
            float matrix[2] = {};
            spatial->CalculateMatrix(AtOrigin(), emitter, matrix);
            EXPECT_NEAR(matrix[0], c.volume * 0.70711f, kTolerance) << c.distance;
            EXPECT_NEAR(matrix[1], c.volume * 0.70711f, kTolerance) << c.distance;
        }
    }

    // Broken inputs never give garbage: a listener without a frame hears the
    // emitter centred, a position that is not a number is silent.
    TEST(SpatialAudio, BrokenInputsGiveCentredOrSilentGains)
    {
        const auto spatial = Stereo();
        ASSERT_NE(spatial, nullptr);
        Emitter emitter;
        emitter.position = {10.0f, 0.0f, 0.0f};
        emitter.volumeCurve = kFlatCurve.data();
        emitter.volumeCurvePoints = 2;
        emitter.curveDistanceScaler = 100.0f;

        Listener parallel = AtOrigin();
        parallel.top = {0.0f, 0.0f, 2.0f};
        Listener zeroFront = AtOrigin();
        zeroFront.front = {};
        for (const Listener& listener : {parallel, zeroFront})
        {
            float matrix[2] = {};
            spatial->CalculateMatrix(listener, emitter, matrix);
            EXPECT_NEAR(matrix[0], 0.70711f, kTolerance);
            EXPECT_NEAR(matrix[1], 0.70711f, kTolerance);
        }

        emitter.position.x = std::numeric_limits<float>::quiet_NaN();
        float matrix[2] = {-1.0f, -1.0f};
        spatial->CalculateMatrix(AtOrigin(), emitter, matrix);
        EXPECT_EQ(matrix[0], 0.0f);
        EXPECT_EQ(matrix[1], 0.0f);
    }

    TEST(SpatialAudio, InitializeChecksItsArguments)
    {
        const struct
        {
            std::uint32_t mask;
            float speedOfSound;
            std::int32_t result;
        } cases[] = {
            {host::audio::kSpeakerStereo, 343.0f, 0},
            {0, 343.0f, static_cast<std::int32_t>(0x80070057u)},                        // E_INVALIDARG
            {host::audio::kSpeakerStereo, 0.0f, static_cast<std::int32_t>(0x80070057u)}, // below FLT_MIN
            {0x3F, 343.0f, static_cast<std::int32_t>(0x80004001u)},                     // 5.1: E_NOTIMPL
        };
        for (const auto& c : cases)
        {
            std::int32_t result = 1;
            const auto spatial = host::audio::InitializeSpatialAudio(c.mask, c.speedOfSound, result);
            EXPECT_EQ(result, c.result) << c.mask << " " << c.speedOfSound;
            EXPECT_EQ(spatial != nullptr, c.result == 0) << c.mask << " " << c.speedOfSound;
        }
    }
}
