#pragma once

// Wide and floating-point samples as the 16-bit values the tape reader takes:
// what the same recording saved at 16 bits would hold.
//
//   PCM of 24 or 32 bits: the top 16 bits (the two highest bytes of each
//                         little-endian value; the rest is finer than the
//                         reader's levels can tell apart)
//   IEEE float, 32 or 64: value x 32767, clipped to -32768 .. 32767 and
//                         rounded half away from zero (not a number: 0)
//
// Each conversion turns `count` values at `in` into `count` 16-bit
// little-endian values at `out`; the caller must provide 2 x count bytes
// there, and width x count at `in`. Both run over a block at a time.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SampleWords {

inline std::int16_t wordOfFloat(double value)
{
    // Selects rather than branches, so that a block of values runs through
    // without a misprediction; within -32768 .. 32767 the integer part is
    // exact and so is the fraction left, whose size decides the rounding.
    double scaled = value * 32767.0;
    scaled = scaled == scaled ? scaled : 0.0;
    scaled = scaled < -32768.0 ? -32768.0 : scaled;
    scaled = scaled > 32767.0 ? 32767.0 : scaled;
    const int whole = static_cast<int>(scaled);
    const double fraction = scaled - whole;
    return static_cast<std::int16_t>(whole + (fraction >= 0.5) - (fraction <= -0.5));
}

// The top two bytes of each value `width` bytes wide (3 or 4).
template <int width>
inline void fromWide(const unsigned char* in, int count, unsigned char* out)
{
    for (int i = 0; i < count; ++i) {
        out[2 * i] = in[width * i + width - 2];
        out[2 * i + 1] = in[width * i + width - 1];
    }
}

// The floating-point value of `width` bytes (4 or 8), little-endian, at `in`.
template <int width>
inline double floatAt(const unsigned char* in)
{
    using Bits = std::conditional_t<width == 4, std::uint32_t, std::uint64_t>;
    using Float = std::conditional_t<width == 4, float, double>;
    Bits bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, in, width);
    } else {
        for (int b = width - 1; b >= 0; --b)
            bits = bits << 8 | in[b];
    }
    return std::bit_cast<Float>(bits);
}

#if defined(__SSE2__)
// wordOfFloat of two scaled values, in the low two 32-bit lanes.
//
// A 32-bit float has 24 significant bits, so its product with 32767 (15 bits)
// is exact in a double, and so is that product plus a half of its sign
// whenever the product is a quarter or more from 0 (the sum spans at most 40
// bits); nearer 0 the sum truncates to 0 however it is rounded. Truncating
// the sum then rounds half away from zero, exactly. A 64-bit float's product
// is rounded already, so for it the fraction left after truncation decides,
// as in wordOfFloat.
template <bool productExact>
inline __m128i wordsOfScaled(__m128d scaled)
{
    scaled = _mm_and_pd(scaled, _mm_cmpord_pd(scaled, scaled));
    scaled = _mm_max_pd(scaled, _mm_set1_pd(-32768.0));
    scaled = _mm_min_pd(scaled, _mm_set1_pd(32767.0));
    if constexpr (productExact) {
        const __m128d half =
            _mm_or_pd(_mm_and_pd(scaled, _mm_set1_pd(-0.0)), _mm_set1_pd(0.5));
        return _mm_cvttpd_epi32(_mm_add_pd(scaled, half));
    }
    const __m128i whole = _mm_cvttpd_epi32(scaled);
    const __m128d fraction = _mm_sub_pd(scaled, _mm_cvtepi32_pd(whole));
    // All ones in the 64-bit lanes where they hold, moved to 32-bit lanes 0 and 1.
    const __m128i up = _mm_castpd_si128(_mm_cmpge_pd(fraction, _mm_set1_pd(0.5)));
    const __m128i down = _mm_castpd_si128(_mm_cmple_pd(fraction, _mm_set1_pd(-0.5)));
    return _mm_add_epi32(_mm_sub_epi32(whole, _mm_shuffle_epi32(up, _MM_SHUFFLE(3, 3, 2, 0))),
                         _mm_shuffle_epi32(down, _MM_SHUFFLE(3, 3, 2, 0)));
}

// wordOfFloat of four 32-bit floats in float arithmetic, four lanes at a
// time, where that gives the same words. Rounding the product with 32767 to
// the nearest float never carries it across a half, since a half below 2^22
// is a float itself: the rounded product lies on the same side of every half
// as the exact one, or on the half. Only there (hardly ever in a recording)
// the exact way must decide, for the whole group: false, and `words` as it
// was.
inline bool wordsOfFloats(__m128 values, __m128i& words)
{
    __m128 scaled = _mm_mul_ps(values, _mm_set1_ps(32767.0f));
    scaled = _mm_and_ps(scaled, _mm_cmpord_ps(scaled, scaled));
    scaled = _mm_max_ps(scaled, _mm_set1_ps(-32768.0f));
    scaled = _mm_min_ps(scaled, _mm_set1_ps(32767.0f));
    const __m128i whole = _mm_cvttps_epi32(scaled);
    const __m128 fraction = _mm_sub_ps(scaled, _mm_cvtepi32_ps(whole));
    const __m128 onHalf = _mm_cmpeq_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), fraction),
                                       _mm_set1_ps(0.5f));
    if (_mm_movemask_ps(onHalf) != 0)
        return false;
    const __m128i up = _mm_castps_si128(_mm_cmpgt_ps(fraction, _mm_set1_ps(0.5f)));
    const __m128i down = _mm_castps_si128(_mm_cmplt_ps(fraction, _mm_set1_ps(-0.5f)));
    words = _mm_add_epi32(_mm_sub_epi32(whole, up), down);
    return true;
}
#endif

// Floating-point values of `width` bytes (4 or 8), little-endian. The scalar
// steps of wordOfFloat cost as much as the whole decoding of a value, so
// four go at a time where the machine has vector registers.
template <int width>
inline void fromFloat(const unsigned char* in, int count, unsigned char* out)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128d scale = _mm_set1_pd(32767.0);
    for (; count - i >= 4; i += 4) {
        __m128i words;
        if constexpr (width == 4) {
            const __m128 values = _mm_loadu_ps(reinterpret_cast<const float*>(in + 4 * i));
            if (!wordsOfFloats(values, words))
                words = _mm_unpacklo_epi64(
                    wordsOfScaled<true>(_mm_mul_pd(_mm_cvtps_pd(values), scale)),
                    wordsOfScaled<true>(
                        _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(values, values)), scale)));
        } else {
            const __m128d first = _mm_loadu_pd(reinterpret_cast<const double*>(in + 8 * i));
            const __m128d second = _mm_loadu_pd(reinterpret_cast<const double*>(in + 8 * i + 16));
            words = _mm_unpacklo_epi64(wordsOfScaled<false>(_mm_mul_pd(first, scale)),
                                       wordsOfScaled<false>(_mm_mul_pd(second, scale)));
        }
        // Four 16-bit values, little-endian as the machine stores them.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(words, words));
    }
#endif
    for (; i < count; ++i) {
        const auto word = static_cast<std::uint16_t>(wordOfFloat(floatAt<width>(in + width * i)));
        out[2 * i] = static_cast<unsigned char>(word & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(word >> 8);
    }
}

}  // namespace SampleWords
