/*
 * Folds blocks of 8- or 16-bit samples into each bin's lowest and highest value. take lays a fixed
 * grid of runs over the recording, counted from its first sample. It hands the part of each run
 * that falls in the block to fold, which takes the vector path for a whole run and a plain loop
 * for a partial one. A bin whose lowest is above its highest holds nothing yet.
 */
#include "Kettrin/SignalEnvelope.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// 8-bit samples are unsigned around 128, so 0 maps to -32768 and 255 maps to 32512. 16-bit samples
// are little-endian byte pairs read as signed.
template <int width>
int valueAt(const unsigned char* values, int i)
{
    if constexpr (width == 1)
        return (values[i] - 128) * 256;
    else
        return static_cast<std::int16_t>(
            static_cast<std::uint16_t>(values[2 * i] | values[2 * i + 1] << 8));
}

// A whole run, 16 bytes at a time as one vector of the compiler's (a
// comparison of all its values in one or two instructions wherever the
// machine has vector registers), the lanes of the result looked at last.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
typedef std::int16_t Words8 __attribute__((vector_size(16)));

// Reads exactly runBytes bytes. The minimum and maximum are kept lane by lane over the four
// 16-byte slices. Unsigned 8-bit lanes compare in order before 128 is taken off, and then each
// lane is scaled as valueAt scales it.
template <int width>
void wholeRun(const unsigned char* bytes, int& lo, int& hi)
{
    using Vector = std::conditional_t<width == 1, Bytes16, Words8>;
    constexpr int lanes = 16 / width;
    Vector low;
    std::memcpy(&low, bytes, 16);
    Vector high = low;
    for (int k = 16; k < SignalEnvelope::runBytes; k += 16) {
        Vector v;
        std::memcpy(&v, bytes + k, 16);
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    for (int j = 0; j < lanes; ++j) {
        const int l = width == 1 ? (low[j] - 128) * 256 : low[j];
        const int h = width == 1 ? (high[j] - 128) * 256 : high[j];
        lo = std::min(lo, l);
        hi = std::max(hi, h);
    }
}

// Values [from, to) of the block into one bin.
template <int width>
void fold(const unsigned char* values, int from, int to, std::int16_t& low, std::int16_t& high)
{
    int lo = low;
    int hi = high;
    // An empty bin starts from an inverted range, so its first value sets both ends.
    if (lo > hi) {
        lo = 32767;
        hi = -32768;
    }
    // The vector loads take byte pairs in the machine's order. Only little-endian machines use
    // them, and only for a full run.
    if (to - from == SignalEnvelope::runBytes / width && std::endian::native == std::endian::little) {
        wholeRun<width>(values + from * width, lo, hi);
    } else {
        for (int i = from; i < to; ++i) {
            const int v = valueAt<width>(values, i);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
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
    const std::int64_t span = spanBytes(duration, secondsPerValue, width) / width;  // values
    const std::int64_t run = runBytes / width;
    const auto firstValue = static_cast<std::int64_t>(std::llround(firstSecond / secondsPerValue));
    const double binSeconds = duration / binCount;
    // Starts at the run of the span that holds the block's first value. Example: with a span of
    // 256 values and firstValue 1000, start is 768. That run ends at 832, before the block, so
    // from >= to and the loop goes on to 1024, which folds block offsets 24 to 88.
    for (std::int64_t start = firstValue / span * span;; start += span) {
        const std::int64_t from = std::max<std::int64_t>(start - firstValue, 0);
        const std::int64_t to = std::min<std::int64_t>(start + run - firstValue, count);
        if (from >= count)
            return;
        // The bin is picked from the run's start time, so a run that crosses a bin edge goes
        // wholly into the bin where it begins.
        const auto bin = static_cast<std::int64_t>(static_cast<double>(start) * secondsPerValue / binSeconds);
        if (bin >= binCount)
            return;
        if (from >= to)
            continue;
        const auto b = static_cast<std::size_t>(bin);
        if (width == 1)
            fold<1>(values, static_cast<int>(from), static_cast<int>(to), lowest[b], highest[b]);
        else
            fold<2>(values, static_cast<int>(from), static_cast<int>(to), lowest[b], highest[b]);
    }
}

// Example: for 60 s of 8-bit values at 44100 a second, a bin is about 1292 bytes; 1292 / 4 / 64
// floors to 5, giving a span of 320 bytes. Under 256 bytes a bin, the floor is 0 and the clamp
// gives 1: runs lie back to back and every value is read.
int SignalEnvelope::spanBytes(double length, double secondsPerValue, int width)
{
    const double binBytes = length / binCount / secondsPerValue * width;
    // Runs in a span, held to what an int counts in bytes.
    const double runs = std::floor(binBytes / runsABin / runBytes);
    return static_cast<int>(std::clamp(runs, 1.0, 1e6)) * runBytes;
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
