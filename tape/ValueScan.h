#pragma once

// Where a run of wave-file values leaves a band of values: the search at the
// heart of the half-cycle scan, which passes over every value on the same
// side of the crossing level as the one before it.
//
// Values are raw, as the wave file caches them: unsigned bytes at 8 bits,
// signed 16-bit little-endian values at 16. Sixteen bytes are compared at a time, as
// one vector of the compiler's (one or two instructions wherever the machine
// has vector registers, plain code elsewhere); values that do not fill a
// vector are compared one by one.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ValueScan {

// The raw value at index i of values `width` bytes wide.
template <int width>
inline int rawValue(const unsigned char* values, int i)
{
    if constexpr (width == 1)
        return values[i];
    else
        return static_cast<std::int16_t>(
            static_cast<std::uint16_t>(values[2 * i] | values[2 * i + 1] << 8));
}

typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
typedef std::uint16_t Words8 __attribute__((vector_size(16)));

// The raw values lo .. hi of one width, kept as lo and the span hi - lo in
// the unsigned arithmetic of the width: there value - lo wraps every value
// below lo past the span, so one comparison tests both ends, for signed
// values too. An empty band (lo above hi) holds no value.
template <int width>
struct Band {
    using Raw = std::conditional_t<width == 1, std::uint8_t, std::uint16_t>;
    using Vector = std::conditional_t<width == 1, Bytes16, Words8>;

    Band() = default;
    Band(int lo, int hi)
        : empty(lo > hi),
          first(static_cast<Raw>(lo)),
          span(static_cast<Raw>(hi - lo)),
          firsts(Vector{} + first),
          spans(Vector{} + span)
    {
    }
    bool holds(int raw) const
    {
        return !empty && static_cast<Raw>(static_cast<Raw>(raw) - first) <= span;
    }

    bool empty = true;
    Raw first = 0;
    Raw span = 0;
    Vector firsts = {};  // first and span in every lane
    Vector spans = {};
};

// The index of the first value from `from` on, before `end`, that lies
// outside the band; `end` when none does.
template <int width>
inline int firstOutside(const unsigned char* values, int from, int end, const Band<width>& band)
{
    if (band.empty)
        return from;
    using Vector = typename Band<width>::Vector;
    constexpr int perVector = 16 / width;
    int i = from;
    for (; end - i >= perVector; i += perVector) {
        Vector chunk;
        std::memcpy(&chunk, values + i * width, 16);
        if constexpr (width == 2 && std::endian::native == std::endian::big)
            chunk = chunk << 8 | chunk >> 8;
        const auto outside = (chunk - band.firsts) > band.spans;  // all ones where outside
        std::uint64_t halves[2];
        std::memcpy(halves, &outside, 16);
        for (int half = 0; half < 2; ++half) {
            if (halves[half] == 0)
                continue;
            const int bit = std::endian::native == std::endian::little
                                ? std::countr_zero(halves[half])
                                : std::countl_zero(halves[half]);
            return i + half * perVector / 2 + bit / (8 * width);
        }
    }
    for (; i < end; ++i)
        if (!band.holds(rawValue<width>(values, i)))
            return i;
    return end;
}

// The sides of the crossing level for byte values: the band below it (from
// 0 up) and the band above it (up to 255); the values between lie on it.
struct ByteSides {
    ByteSides() = default;
    ByteSides(const Band<1>& below, const Band<1>& above)
        : below(below),
          above(above),
          lastBelows(Bytes16{} + static_cast<std::uint8_t>(below.first + below.span)),
          firstAboves(Bytes16{} + above.first)
    {
    }

    Band<1> below, above;
    Bytes16 lastBelows = {}, firstAboves = {};  // one bound in every lane
};

// Bit j of `below` set where values[j] lies below the level, of `above`
// where it lies above it, for j from 0 to 63.
inline void sideBits(const unsigned char* values, const ByteSides& sides, std::uint64_t& below,
                     std::uint64_t& above)
{
#if defined(__SSE2__)
    // One instruction gathers the top bits of sixteen lanes. The bound of
    // an empty band wraps round to the far end of the scale, so its bits are
    // cleared after.
    below = above = 0;
    for (int j = 0; j < 64; j += 16) {
        Bytes16 chunk;
        std::memcpy(&chunk, values + j, 16);
        const Bytes16 belows = chunk <= sides.lastBelows;
        const Bytes16 aboves = chunk >= sides.firstAboves;
        below |= static_cast<std::uint64_t>(static_cast<unsigned>(
                     _mm_movemask_epi8(reinterpret_cast<__m128i>(belows))))
                 << j;
        above |= static_cast<std::uint64_t>(static_cast<unsigned>(
                     _mm_movemask_epi8(reinterpret_cast<__m128i>(aboves))))
                 << j;
    }
    below = sides.below.empty ? 0 : below;
    above = sides.above.empty ? 0 : above;
#else
    below = above = 0;
    for (int j = 0; j < 64; ++j) {
        below |= static_cast<std::uint64_t>(sides.below.holds(values[j])) << j;
        above |= static_cast<std::uint64_t>(sides.above.holds(values[j])) << j;
    }
#endif
}

}  // namespace ValueScan
