#include "Host/Public/SpatialAudio.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

// X3DAudio's matrix calculation for one mono emitter and two speakers (front
// left, front right), where XAudio2 does not exist. It follows X3DAudio's
// documented model; where that model leaves the numbers open, the choices are
// stated here.
//
// Frame. Coordinates are X3DAudio's left-handed ones (x grows to the right,
// y upwards, z away from the viewer), so the listener's right is top x front.
// Front and top are made orthonormal before use (top loses its component along
// front); a listener without a usable frame hears every emitter centred.
//
// Direction. The emitter's offset from the listener is measured along the
// listener's right (lateral) and front. Its azimuth is measured clockwise
// from the front; a stereo pair has no height and no back, so only
// sin(azimuth) = lateral / horizontal distance matters: -1 fully left, +1
// fully right, 0 ahead, behind, above or below.
//
// Spread. The emitter is heard over an arc of +-b around its direction. At
// and beyond the inner radius b is the inner radius angle (0: a point).
// Inside the inner radius b grows linearly with the depth, from the inner
// radius angle at the rim to pi at the emitter's centre, where the sound
// comes from all round. The pan position is the mean lateral position over
// the arc: p = sin(azimuth) * sin(b) / b (sin(azimuth) when b is 0).
//
// Panning law: constant power. With t = (p + 1) * pi / 4, the gains are
// left = cos t, right = sin t: sqrt(1/2) each straight ahead, left^2 +
// right^2 = 1 everywhere.
//
// Volume. The curve is read at distance / CurveDistanceScaler, linearly
// between its points and at the last point's gain beyond it. Without a curve,
// X3DAudio's default: 1 up to the scaler's distance, scaler / distance beyond.
//
// The matrix is volume * (left, right). Velocities and the Doppler scaler do
// not enter the matrix. Inputs that are not finite give silence.
namespace host::audio
{
    namespace
    {
        constexpr std::int32_t kOk = 0;
        constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057u); // E_INVALIDARG
        constexpr std::int32_t kNotImplemented = static_cast<std::int32_t>(0x80004001u);  // E_NOTIMPL

        constexpr double kPi = std::numbers::pi;
        // Below this length a vector has no direction.
        constexpr double kTiny = 1e-9;

        struct Vec
        {
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
        };

        Vec From(const Vector3& v)
        {
            return {v.x, v.y, v.z};
        }

        Vec operator-(const Vec& a, const Vec& b)
        {
            return {a.x - b.x, a.y - b.y, a.z - b.z};
        }

        Vec operator*(const Vec& a, double s)
        {
            return {a.x * s, a.y * s, a.z * s};
        }

        double Dot(const Vec& a, const Vec& b)
        {
            return a.x * b.x + a.y * b.y + a.z * b.z;
        }

        Vec Cross(const Vec& a, const Vec& b)
        {
            return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        }

        double Length(const Vec& v)
        {
            return std::sqrt(Dot(v, v));
        }

        // The listener's right and front, unit length; false without a frame.
        bool ListenerAxes(const Listener& listener, Vec& right, Vec& front)
        {
            front = From(listener.front);
            const double frontLength = Length(front);
            if (frontLength < kTiny)
            {
                return false;
            }
            front = front * (1.0 / frontLength);
            Vec top = From(listener.top);
            top = top - front * Dot(top, front);
            const double topLength = Length(top);
            if (topLength < kTiny)
            {
                return false;
            }
            top = top * (1.0 / topLength);
            right = Cross(top, front);
            return true;
        }

        // sin(azimuth) of `offset` in the listener's frame: -1 left .. +1 right.
        double Lateral(const Listener& listener, const Vec& offset)
        {
            Vec right;
            Vec front;
            if (!ListenerAxes(listener, right, front))
            {
                return 0.0;
            }
            const double x = Dot(offset, right);
            const double z = Dot(offset, front);
            const double horizontal = std::hypot(x, z);
            return horizontal < kTiny ? 0.0 : x / horizontal;
        }

        // The half-width of the arc the emitter is heard over at `distance`.
        double Spread(const Emitter& emitter, double distance)
        {
            const double angle = std::clamp(static_cast<double>(emitter.innerRadiusAngle), 0.0, kPi);
            const double radius = std::max(static_cast<double>(emitter.innerRadius), 0.0);
            if (distance >= radius)
            {
                return angle;
            }
            const double depth = 1.0 - distance / radius;
            return angle + (kPi - angle) * depth;
        }

        double PanPosition(double lateral, double spread)
        {
            return spread < kTiny ? lateral : lateral * std::sin(spread) / spread;
        }

        double CurveGain(const Emitter& emitter, double distance)
        {
            const double scaler =
                std::max(static_cast<double>(emitter.curveDistanceScaler), static_cast<double>(FLT_MIN));
            if (emitter.volumeCurve == nullptr || emitter.volumeCurvePoints == 0)
            {
                return distance <= scaler ? 1.0 : scaler / distance;
            }
            const double normalised = distance / scaler;
            const CurvePoint* points = emitter.volumeCurve;
            const std::uint32_t count = emitter.volumeCurvePoints;
            if (normalised <= points[0].distance)
            {
                return points[0].gain;
            }
            for (std::uint32_t i = 1; i < count; ++i)
            {
                const CurvePoint& from = points[i - 1];
                const CurvePoint& to = points[i];
                if (normalised <= to.distance)
                {
                    const double width = static_cast<double>(to.distance) - from.distance;
                    if (width <= 0.0)
                    {
                        return to.gain;
                    }
                    const double t = (normalised - from.distance) / width;
                    return from.gain + (static_cast<double>(to.gain) - from.gain) * t;
                }
            }
            return points[count - 1].gain;
        }

        class StereoSpatialAudio final : public ISpatialAudio
        {
        public:
            void CalculateMatrix(const Listener& listener, const Emitter& emitter, float (&matrix)[2]) const override
            {
                const Vec offset = From(emitter.position) - From(listener.position);
                const double distance = Length(offset);
                const double pan = PanPosition(Lateral(listener, offset), Spread(emitter, distance));
                const double t = (pan + 1.0) * kPi / 4.0;
                const double volume = CurveGain(emitter, distance);
                const double left = volume * std::cos(t);
                const double right = volume * std::sin(t);
                if (!std::isfinite(left) || !std::isfinite(right))
                {
                    matrix[0] = 0.0f;
                    matrix[1] = 0.0f;
                    return;
                }
                matrix[0] = static_cast<float>(left);
                matrix[1] = static_cast<float>(right);
            }
        };
    }

    std::unique_ptr<ISpatialAudio> InitializeSpatialAudio(std::uint32_t speakerMask, float speedOfSound,
                                                          std::int32_t& result)
    {
        if (speakerMask == 0 || !(speedOfSound >= FLT_MIN))
        {
            result = kInvalidArgument;
            return nullptr;
        }
        // Only the two front speakers are modelled here.
        if (speakerMask != kSpeakerStereo)
        {
            result = kNotImplemented;
            return nullptr;
        }
        result = kOk;
        return std::make_unique<StereoSpatialAudio>();
    }
}
