#include "Kettrin/SignalEnvelope.h"

#include <algorithm>
#include <cmath>

namespace {

template <int width>
int valueAt(const unsigned char* values, int i)
{
    if constexpr (width == 1)
        return (values[i] - 128) * 256;
    else
        return static_cast<std::int16_t>(
            static_cast<std::uint16_t>(values[2 * i] | values[2 * i + 1] << 8));
}

// Values [from, to) of the block into one bin, every stride-th from `from`.
template <int width>
void fold(const unsigned char* values, int from, int to, std::int16_t& low, std::int16_t& high)
{
    int lo = low;
    int hi = high;
    if (lo > hi) {
        lo = 32767;
        hi = -32768;
    }
    // Two values a step, so that the comparisons of one do not wait for the
    // other's.
    constexpr int stride = SignalEnvelope::stride;
    int lo2 = lo;
    int hi2 = hi;
    int i = from;
    for (; i + stride < to; i += 2 * stride) {
        const int v = valueAt<width>(values, i);
        const int w = valueAt<width>(values, i + stride);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        lo2 = std::min(lo2, w);
        hi2 = std::max(hi2, w);
    }
    if (i < to) {
        const int v = valueAt<width>(values, i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    lo = std::min(lo, lo2);
    hi = std::max(hi, hi2);
    if (lo <= hi) {
        low = static_cast<std::int16_t>(lo);
        high = static_cast<std::int16_t>(hi);
    }
}

}  // namespace

SignalEnvelope::SignalEnvelope() { clear(); }

void SignalEnvelope::clear()
{
    duration = 0;
    lowest.assign(binCount, 1);
    highest.assign(binCount, 0);
}

void SignalEnvelope::take(const unsigned char* values, int count, int width, double firstSecond,
                          double secondsPerValue, double recordingLength)
{
    if (duration <= 0 && std::isfinite(recordingLength) && recordingLength > 0)
        duration = recordingLength;
    if (duration <= 0 || count <= 0 || !(secondsPerValue > 0) || !(firstSecond >= 0) ||
        (width != 1 && width != 2))
        return;
    // Values at the same place of the recording are looked at whichever
    // block brings them: the stride counts from the first sample.
    const double firstValue = std::round(firstSecond / secondsPerValue);
    int i = static_cast<int>((stride - std::fmod(firstValue, stride))) % stride;
    const double binSeconds = duration / binCount;
    while (i < count) {
        const double second = firstSecond + i * secondsPerValue;
        const int bin = static_cast<int>(second / binSeconds);
        if (bin >= binCount)
            return;
        // The block's values up to the end of this bin.
        const double binEnd = (bin + 1) * binSeconds;
        const double left = std::ceil((binEnd - firstSecond) / secondsPerValue);
        const int end = static_cast<int>(std::clamp<double>(left, i + 1, count));
        const auto b = static_cast<std::size_t>(bin);
        if (width == 1)
            fold<1>(values, i, end, lowest[b], highest[b]);
        else
            fold<2>(values, i, end, lowest[b], highest[b]);
        i += (end - i + stride - 1) / stride * stride;
    }
}

bool SignalEnvelope::range(int from, int to, int& low, int& high) const
{
    bool any = false;
    low = 32767;
    high = -32768;
    for (int b = std::max(from, 0); b < std::min(to, binCount); ++b) {
        const auto at = static_cast<std::size_t>(b);
        if (lowest[at] > highest[at])
            continue;
        any = true;
        low = std::min<int>(low, lowest[at]);
        high = std::max<int>(high, highest[at]);
    }
    return any;
}
