#include "Host/DevTools/ScreencastFrame.h"

#include "Host/DevTools/PngDecoder.h"
#include "Shared/Public/Base64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host::devtools
{
    namespace
    {
        // One pixel in integers. round(c * 255 / a) is
        // floor((c * 255 + a / 2) / a), and 255 or more when c >= a, so c is
        // first capped at a. The numerator n is then
        // under 256 * a: n * ceil(2^24 / a) fits 32 bits, and shifted down by
        // 24 it is exactly n / a rounded down (the reciprocal's error, below
        // a, times n stays under 2^24).
        constexpr int kReciprocalShift = 24;

        constexpr std::array<std::uint32_t, 256> MakeReciprocals()
        {
            std::array<std::uint32_t, 256> reciprocals{};
            for (std::uint32_t a = 1; a < 256; ++a)
            {
                reciprocals[a] = ((std::uint32_t{1} << kReciprocalShift) + a - 1) / a;
            }
            return reciprocals;
        }

        constexpr std::array<std::uint32_t, 256> kReciprocals = MakeReciprocals();

        inline std::uint32_t Unpremultiply(std::uint32_t colour, std::uint32_t alpha, std::uint32_t reciprocal)
        {
            return ((std::min(colour, alpha) * 255 + alpha / 2) * reciprocal) >> kReciprocalShift;
        }

        // Pixels are read as little-endian words: R is the low byte, A the
        // high one.
        static_assert(std::endian::native == std::endian::little);

        inline void ConvertPixel(std::uint8_t* pixel)
        {
            std::uint32_t value;
            std::memcpy(&value, pixel, 4);
            const std::uint32_t alpha = value >> 24;
            if (alpha == 255)
            {
                value = (value & 0xFF00FF00) | ((value >> 16) & 0xFF) | ((value & 0xFF) << 16);
            }
            else if (alpha == 0)
            {
                value = 0;
            }
            else
            {
                const std::uint32_t reciprocal = kReciprocals[alpha];
                value = (alpha << 24) | (Unpremultiply(value & 0xFF, alpha, reciprocal) << 16) |
                        (Unpremultiply((value >> 8) & 0xFF, alpha, reciprocal) << 8) |
                        Unpremultiply((value >> 16) & 0xFF, alpha, reciprocal);
            }
            std::memcpy(pixel, &value, 4);
        }

#if defined(__SSE2__)
        constexpr std::size_t kGroupBytes = 16;

        // c * 255 / a for four pixels' colour `c`, already capped at a, in
        // single precision: c * 255 is exact, the quotient is rounded once,
        // so a quotient that is exactly half way stays so and is rounded up;
        // any other is at least 1 / 510 from a half, far beyond the error.
        inline __m128i Straight(__m128i colour, __m128 alpha)
        {
            const __m128 scaled = _mm_mul_ps(_mm_cvtepi32_ps(colour), _mm_set1_ps(255.0f));
            return _mm_cvttps_epi32(_mm_add_ps(_mm_div_ps(scaled, alpha), _mm_set1_ps(0.5f)));
        }

        // Four pixels at once (the group's bytes at `pixels`).
        inline void ConvertGroup(std::uint8_t* pixels)
        {
            const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
            const __m128i zero = _mm_setzero_si128();
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(value, zero)) == 0xFFFF)
            {
                return; // transparent black stays so
            }
            const __m128i lowByte = _mm_set1_epi32(0xFF);
            const __m128i alpha = _mm_srli_epi32(value, 24);
            __m128i result;
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, lowByte)) == 0xFFFF)
            {
                // Opaque: R and B trade places.
                result = _mm_or_si128(_mm_and_si128(value, _mm_set1_epi32(static_cast<int>(0xFF00FF00))),
                                      _mm_or_si128(_mm_and_si128(_mm_srli_epi32(value, 16), lowByte),
                                                   _mm_slli_epi32(_mm_and_si128(value, lowByte), 16)));
            }
            else
            {
                // Each pixel's alpha in all four of its bytes caps its colours.
                const __m128i alphaBytes = _mm_or_si128(_mm_or_si128(alpha, _mm_slli_epi32(alpha, 8)),
                                                        _mm_or_si128(_mm_slli_epi32(alpha, 16), _mm_slli_epi32(alpha, 24)));
                const __m128i capped = _mm_min_epu8(value, alphaBytes);
                // Alpha 0 divides by 1 and is cleared below.
                const __m128 divisor = _mm_cvtepi32_ps(_mm_max_epi16(alpha, _mm_set1_epi32(1)));
                const __m128i red = Straight(_mm_and_si128(capped, lowByte), divisor);
                const __m128i green = Straight(_mm_and_si128(_mm_srli_epi32(capped, 8), lowByte), divisor);
                const __m128i blue = Straight(_mm_and_si128(_mm_srli_epi32(capped, 16), lowByte), divisor);
                result = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(alpha, 24), _mm_slli_epi32(red, 16)),
                                      _mm_or_si128(_mm_slli_epi32(green, 8), blue));
                result = _mm_andnot_si128(_mm_cmpeq_epi32(alpha, zero), result);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), result);
        }
#endif
    }

    void PremultipliedRgbaToStraightBgra(std::span<std::uint8_t> pixels)
    {
        if (pixels.size() % 4 != 0)
        {
            throw std::invalid_argument("pixels of four bytes each");
        }
        std::uint8_t* pixel = pixels.data();
        std::uint8_t* const end = pixel + pixels.size();
#if defined(__SSE2__)
        for (; static_cast<std::size_t>(end - pixel) >= kGroupBytes; pixel += kGroupBytes)
        {
            ConvertGroup(pixel);
        }
#endif
        for (; pixel != end; pixel += 4)
        {
            ConvertPixel(pixel);
        }
    }

    Bitmap DecodeScreencastFrame(std::string_view base64Png, std::uint32_t maxWidth, std::uint32_t maxHeight)
    {
        const std::optional<std::vector<std::uint8_t>> png = base64::Decode(base64Png);
        if (!png)
        {
            throw FrameError("the frame's data is not base64");
        }
        // The bitmap's sides are signed, as the client's paint call has them.
        constexpr auto kLargestSide = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
        DecodedImage image = DecodePng(*png, std::min(maxWidth, kLargestSide), std::min(maxHeight, kLargestSide));
        PremultipliedRgbaToStraightBgra(image.rgba);
        return Bitmap{static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height),
                      std::move(image.rgba)};
    }
}
