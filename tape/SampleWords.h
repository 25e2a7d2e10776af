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
#include <type_traits>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// Floating-point values of `width` bytes (4 or 8), little-endian.
template <int width>
inline void fromFloat(const unsigned char* in, int count, unsigned char* out)
{
    using Bits = std::conditional_t<width == 4, std::uint32_t, std::uint64_t>;
    using Float = std::conditional_t<width == 4, float, double>;
    for (int i = 0; i < count; ++i) {
        Bits bits = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&bits, in + width * i, width);
        } else {
            for (int b = width - 1; b >= 0; --b)
                bits = bits << 8 | in[width * i + b];
        }
        const auto word = static_cast<std::uint16_t>(wordOfFloat(std::bit_cast<Float>(bits)));
        out[2 * i] = static_cast<unsigned char>(word & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(word >> 8);
    }
}

}  // namespace SampleWords
