// The block conversions of floating-point samples measured against the plain
// rule, one value at a time: x 32767, rounded half away from zero, clipped,
// not a number as 0. Blocks go four values at a time through vector code
// that rounds in float arithmetic where it may, so the values that matter
// are those whose product lies next to a half.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "tape/SampleWords.h"

namespace {

template <typename Float>
std::vector<Float> hardValues()
{
    std::mt19937_64 random(5);
    std::vector<Float> values;
    for (int n = -32769; n <= 32768; n += 7) {
        // Around each half: the half itself and its neighbours a few steps
        // of the type away, on both sides.
        Float half = static_cast<Float>((n + 0.5) / 32767.0);
        for (int step = 0; step < 3; ++step)
            half = std::nextafter(half, Float{0});
        for (int step = 0; step < 7; ++step) {
            values.push_back(half);
            half = std::nextafter(half, std::numeric_limits<Float>::infinity());
        }
        values.push_back(static_cast<Float>(n / 32767.0));
    }
    for (int i = 0; i < 100000; ++i) {
        // Anything at all, not-a-number and infinities included, and values
        // of the usual range.
        using Bits = std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>;
        const auto bits = static_cast<Bits>(random());
        Float any;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
        values.push_back(static_cast<Float>(std::uniform_real_distribution<double>(-1.1, 1.1)(random)));
    }
    return values;
}

template <typename Float>
void expectBlocksFollowThePlainRule()
{
    const std::vector<Float> values = hardValues<Float>();
    constexpr int width = sizeof(Float);
    std::vector<unsigned char> in(values.size() * width);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Little-endian, as a wave file holds them.
        std::conditional_t<width == 4, std::uint32_t, std::uint64_t> bits;
        std::memcpy(&bits, &values[i], width);
        for (int b = 0; b < width; ++b)
            in[i * width + static_cast<std::size_t>(b)] = static_cast<unsigned char>(bits >> (8 * b));
    }
    // Blocks that start at every place of a group of four.
    for (std::size_t start = 0; start < 4; ++start) {
        const int count = static_cast<int>(values.size() - start);
        std::vector<unsigned char> out(static_cast<std::size_t>(count) * 2);
        SampleWords::fromFloat<width>(in.data() + start * width, count, out.data());
        for (int i = 0; i < count; ++i) {
            const Float value = values[start + static_cast<std::size_t>(i)];
            const auto word = static_cast<std::int16_t>(out[2 * i] | out[2 * i + 1] << 8);
            ASSERT_EQ(word, SampleWords::wordOfFloat(value)) << value << " at " << i;
            if constexpr (width == 4) {
                // A 32-bit float's product is exact in a long double too.
                const long double exact = std::isnan(value) ? 0.0L : value * 32767.0L;
                const long double rounded = std::fmin(32767.0L, std::fmax(-32768.0L, std::round(exact)));
                ASSERT_EQ(word, static_cast<int>(rounded)) << value;
            }
        }
    }
}

TEST(SampleWords, FloatBlocksFollowThePlainRule)
{
    expectBlocksFollowThePlainRule<float>();
    expectBlocksFollowThePlainRule<double>();
}

}  // namespace
