#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The block steps of the UTF-8 fast paths: plain ASCII converted 16 bytes or
// code points at a time. `portable` works everywhere; `sse2` is the same with
// vector instructions where the target has them (x86-64 always does, the
// 32-bit Windows build does not assume them). `native` is the one to use; the
// tests hold every implementation to the same cases.
namespace asciiblock
{
    inline constexpr std::size_t kSize = 16;

    // The steps answer a whole ASCII block with the constant kSize through a
    // branch rather than from the bit count, so that callers walking a run
    // do not wait for one block's count before loading the next block.

    namespace portable
    {
        // Writes the 16 bytes at `bytes` to `out` as code points (each byte
        // zero-extended) and returns how many of them, from the first, are
        // plain ASCII: 0x01..0x7F, the bytes that decode to themselves.
        inline unsigned Widen(const std::uint8_t* bytes, char32_t* out) noexcept
        {
            // Built in a local array, which cannot overlap `bytes`, so that the
            // compiler may vectorise the copy.
            char32_t wide[kSize];
            for (std::size_t k = 0; k < kSize; ++k)
            {
                wide[k] = bytes[k];
            }
            std::memcpy(out, wide, sizeof wide);

            constexpr std::uint64_t kOnes = 0x0101010101010101ull;
            constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
            for (unsigned half = 0; half < 2; ++half)
            {
                std::uint64_t word;
                std::memcpy(&word, bytes + 8 * half, sizeof word);
                // Flags the high bit of every byte that is 0x80 or above or
                // zero (subtracting 1 from a zero byte sets its high bit); a
                // borrow into the next byte only starts at a zero byte, so the
                // lowest flagged byte is exact.
                const std::uint64_t flags = ((word - kOnes) | word) & kHighBits;
                if (flags == 0)
                {
                    continue;
                }
                if constexpr (std::endian::native == std::endian::little)
                {
                    return 8 * half + static_cast<unsigned>(std::countr_zero(flags)) / 8;
                }
                unsigned plain = 8 * half;
                while (bytes[plain] - 1u < 0x7Fu)
                {
                    ++plain;
                }
                return plain;
            }
            return kSize;
        }

        // Writes 16 bytes to `out`, one for each of the 16 code points at
        // `text`, and returns how many of the code points, from the first, are
        // below 0x80. Their bytes are the code points; the rest are scratch.
        inline unsigned Narrow(const char32_t* text, std::uint8_t* out) noexcept
        {
            std::uint8_t narrow[kSize];
            char32_t any = 0;
            for (std::size_t k = 0; k < kSize; ++k)
            {
                narrow[k] = static_cast<std::uint8_t>(text[k]);
                any |= text[k];
            }
            std::memcpy(out, narrow, sizeof narrow);
            if (any < 0x80)
            {
                return kSize;
            }
            unsigned ascii = 0;
            while (text[ascii] < 0x80)
            {
                ++ascii;
            }
            return ascii;
        }
    }

#if defined(__SSE2__)
    namespace sse2
    {
        inline unsigned Widen(const std::uint8_t* bytes, char32_t* out) noexcept
        {
            const __m128i zero = _mm_setzero_si128();
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            const __m128i low = _mm_unpacklo_epi8(v, zero);
            const __m128i high = _mm_unpackhi_epi8(v, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(low, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(low, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpacklo_epi16(high, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm_unpackhi_epi16(high, zero));
            // One bit per byte that is 0x80 or above (its high bit) or zero.
            const auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, zero))));
            return stops == 0 ? static_cast<unsigned>(kSize) : static_cast<unsigned>(std::countr_zero(stops));
        }

        inline unsigned Narrow(const char32_t* text, std::uint8_t* out) noexcept
        {
            const __m128i zero = _mm_setzero_si128();
            const __m128i aboveAscii = _mm_set1_epi32(~0x7F);
            const auto* in = reinterpret_cast<const __m128i*>(text);
            const __m128i q0 = _mm_loadu_si128(in), q1 = _mm_loadu_si128(in + 1);
            const __m128i q2 = _mm_loadu_si128(in + 2), q3 = _mm_loadu_si128(in + 3);
            const auto isAscii = [&](__m128i q) { return _mm_cmpeq_epi32(_mm_and_si128(q, aboveAscii), zero); };
            // The all-ones and all-zeros lanes survive the saturating packs.
            const auto ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(
                _mm_packs_epi32(isAscii(q0), isAscii(q1)), _mm_packs_epi32(isAscii(q2), isAscii(q3)))));
            // The packs saturate, which only changes lanes that are not ASCII.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3)));
            return ascii == 0xFFFF ? static_cast<unsigned>(kSize) : static_cast<unsigned>(std::countr_one(ascii));
        }
    }

    namespace native = sse2;
#else
    namespace native = portable;
#endif
}
