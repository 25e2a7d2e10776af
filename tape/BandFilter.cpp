#include "tape/BandFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {
constexpr double lowEdge = 1300.0;   // Hz, below the 1575 Hz of a 1 bit
constexpr double highEdge = 3500.0;  // Hz, above the 3150 Hz of a 0 bit
}  // namespace

BandFilter::BandFilter(int sampleRate)
{
    // A windowed-sinc band pass about a millisecond long, an odd number of
    // taps so that its delay is a whole number of values. Longer ones are
    // sharper but smear each half cycle into its neighbours, which under
    // hiss costs more bits than the hiss they keep out.
    const int count = std::max(7, sampleRate / 1000) | 1;
    const int middle = count / 2;
    const double low = lowEdge / sampleRate;
    const double high = highEdge / sampleRate;
    std::vector<double> h(static_cast<std::size_t>(count));
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const int n = i - middle;
        const double ideal = n == 0 ? 2 * (high - low)
                                    : (std::sin(2 * std::numbers::pi * high * n) -
                                       std::sin(2 * std::numbers::pi * low * n)) /
                                          (std::numbers::pi * n);
        const double hamming = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (count - 1));
        h[static_cast<std::size_t>(i)] = ideal * hamming;
        sum += h[static_cast<std::size_t>(i)];
    }
    // No offset passes: the taps sum to 0.
    taps.resize(h.size());
    for (std::size_t i = 0; i < h.size(); ++i)
        taps[i] = static_cast<float>(h[i] - sum / count);
    window.assign(static_cast<std::size_t>(count - 1 + chunk), 0.0f);
}

// Built twice, for processors with 256-bit vectors and for all others; the
// program takes the one the processor runs. Both add the same products in
// the same order (no fused multiply-add), so both give the same values.
// Clang of this generation cannot clone a member function, and builds the
// plain one only.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define TAVRO_CLONED_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define TAVRO_CLONED_FOR_AVX2
#endif
TAVRO_CLONED_FOR_AVX2 void BandFilter::run(const float* in, float* out)
{
    const std::size_t history = taps.size() - 1;
    std::copy(in, in + chunk, window.begin() + static_cast<std::ptrdiff_t>(history));
    // The taps are symmetric (a linear-phase filter), so the two values a
    // tap pair weighs alike are added first: half the multiplies. Tap by
    // tap over the whole chunk, eight values at a time in the compiler's
    // vector type.
    using Vector = float __attribute__((vector_size(32)));
    constexpr int width = sizeof(Vector) / sizeof(float);
    static_assert(chunk % width == 0);
    const float* w = window.data();
    const std::size_t middle = history / 2;
    for (int n = 0; n < chunk; n += width) {
        Vector centre;
        std::memcpy(&centre, w + middle + n, sizeof centre);
        Vector sum = taps[middle] * centre;
        for (std::size_t k = 0; k < middle; ++k) {
            Vector early;
            Vector late;
            std::memcpy(&early, w + k + n, sizeof early);
            std::memcpy(&late, w + history - k + n, sizeof late);
            sum += taps[k] * (early + late);
        }
        std::memcpy(out + n, &sum, sizeof sum);
    }
    std::copy(window.end() - static_cast<std::ptrdiff_t>(history), window.end(), window.begin());
}

MiddleFilter::MiddleFilter(int sampleRate)
    : length(std::max(9, sampleRate / 250) | 1), ring(static_cast<std::size_t>(length), 0.0)
{
}

void MiddleFilter::run(const float* in, float* out, int count)
{
    // The value `delay` values back, less the mean of the `length` values
    // around it.
    const int back = delay();
    for (int i = 0; i < count; ++i) {
        sum += in[i] - ring[static_cast<std::size_t>(next)];
        ring[static_cast<std::size_t>(next)] = in[i];
        next = next + 1 == length ? 0 : next + 1;
        int centre = next - 1 - back;
        if (centre < 0)
            centre += length;
        out[i] = static_cast<float>(ring[static_cast<std::size_t>(centre)] - sum / length);
    }
}
