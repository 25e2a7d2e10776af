#pragma once

// A tape of six loads at 22050 samples a second, 8-bit mono, in the signal
// the recording writer makes, with the faults that real captures show put
// into it: a bit read wrongly, a dropout, hiss in a gap, a recording cut at
// the last bit. The same tape without the fault is the reference an intact
// load must match.
//
//   load n:  leader | 0 A5 1 | framed bytes, check sum, end | footer | silence
//            1000 ones for load 1, 400 for the others; footers of 100 ones;
//            0.2 s of silence between loads. Load 3 holds 400 bytes 0xA5,
//            each framed byte of it a sync pattern of its own.
//
// Bit faults change the bits written; the others change samples afterwards,
// at places the layout names.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "tests/support/SyntheticWave.h"

namespace CaptureTape {

constexpr int loadCount = 6;
constexpr int sampleRate = 22050;
constexpr int gapSamples = sampleRate / 5;

// The bytes of load n (1 to 6).
inline std::vector<unsigned> dataOf(int n)
{
    const int lengths[loadCount] = {41, 517, 400, 26, 181, 64};
    std::vector<unsigned> data;
    for (int i = 0; i < lengths[n - 1]; ++i)
        data.push_back(n == 3 ? 0xA5u : static_cast<unsigned>(i * (n * 2 + 5) + n * 17) & 0xFF);
    return data;
}

// Faults in the bits themselves.
struct BitFaults {
    bool syncStopBit = false;  // load 4's sync ends in a 0
    int badStopBit = -1;       // the byte of load 3 whose stop bit is a 0
    int secondBadStopBit = -1; // and another
    int badMiddleBit = -1;     // the pair of load 3 whose middle bit is a 1
};

struct Layout {
    std::size_t syncStart[loadCount] = {};  // the sync's start bit
    std::size_t bytesStart[loadCount] = {}; // after the sync's stop bit
    std::size_t endMarkerEnd[loadCount] = {};  // after the end marker
    std::size_t gapStart[loadCount] = {};   // after the footer
    std::vector<std::size_t> byteStart;     // load 3: each framed byte's start bit
};

struct Tape {
    SyntheticWave::Signal signal;
    Layout layout;
};

inline Tape build(const BitFaults& faults = {})
{
    Tape tape;
    SyntheticWave::Signal& s = tape.signal;
    Layout& at = tape.layout;
    for (int n = 1; n <= loadCount; ++n) {
        const int i = n - 1;
        s.ones(n == 1 ? 1000 : 400);
        at.syncStart[i] = s.samples.size();
        s.bit(0).byte(0xA5).bit(n == 4 && faults.syncStopBit ? 0 : 1);
        at.bytesStart[i] = s.samples.size();
        const std::vector<unsigned> data = dataOf(n);
        std::vector<unsigned> bytes = data;
        bytes.push_back(SyntheticWave::checkSumOf(data));
        for (std::size_t b = 0; b < bytes.size(); ++b) {
            const int index = static_cast<int>(b);
            if (n == 3)
                at.byteStart.push_back(s.samples.size());
            // The start bit of a pair's second byte is its middle bit.
            const bool badMiddle = n == 3 && b % 2 == 1 && index / 2 == faults.badMiddleBit;
            s.bit(badMiddle ? 1 : 0).byte(bytes[b]);
            const bool badStop =
                n == 3 && (index == faults.badStopBit || index == faults.secondBadStopBit);
            s.bit(badStop ? 0 : 1);
        }
        s.bit(1);  // the end marker
        at.endMarkerEnd[i] = s.samples.size();
        if (data.size() % 2 == 0)  // the check sum opened the last pair: the filler
            s.byte(0xFF).bit(1);
        s.ones(100);
        at.gapStart[i] = s.samples.size();
        if (n < loadCount)
            s.silence(gapSamples);
    }
    return tape;
}

inline double secondsAt(std::size_t sample) { return static_cast<double>(sample) / sampleRate; }

// Silence in place of the samples from `at` on.
inline void dropout(Tape& tape, std::size_t at, std::size_t samples)
{
    std::fill_n(tape.signal.samples.begin() + static_cast<std::ptrdiff_t>(at), samples,
                SyntheticWave::middle);
}

// Hiss over the whole tape, filtered to below 3.5 kHz, at `ratio` of the
// signal's own level (RMS against RMS): the gaps then look like tone.
inline void filteredHiss(Tape& tape, double ratio, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> hiss(0.0, 1.0);
    std::vector<unsigned char>& v = tape.signal.samples;
    // Two one-pole low-passes at 3.5 kHz, and the noise's own RMS after them.
    const double a = 1.0 - std::exp(-2.0 * 3.14159265358979 * 3500.0 / sampleRate);
    std::vector<double> noise(v.size());
    double y1 = 0;
    double y2 = 0;
    double power = 0;
    for (double& n : noise) {
        y1 += a * (hiss(random) - y1);
        y2 += a * (y1 - y2);
        n = y2;
        power += n * n;
    }
    const double rms = std::sqrt(power / static_cast<double>(noise.size()));
    double signalPower = 0;
    for (unsigned char x : v)
        signalPower += (x - 128.0) * (x - 128.0);
    const double signalRms = std::sqrt(signalPower / static_cast<double>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double x = v[i] - 128.0 + noise[i] / rms * signalRms * ratio;
        v[i] = static_cast<unsigned char>(std::clamp(std::lround(x + 128), 0L, 255L));
    }
}

}  // namespace CaptureTape
