#pragma once

// The recording's envelope, for the picture of the tape: the lowest and the
// highest sample in each of a fixed number of equal stretches of the
// recording, filled block by block as the wave file reads it.
//
//   recording:  0 s |-- bin 0 --|-- bin 1 --| ... |-- bin 2047 --| duration
//   each bin:   lowest and highest value seen in it, as 16-bit values
//               (8-bit values scaled up), or nothing yet
//
// A picture column takes the bins under it, so any width down to one bin a
// column shows the lowest and highest value of its own stretch.
//
// The decoder reads every value; the envelope must not slow it down (every
// 17th value already cost up to 5 % of a decoding), so it looks at every
// `stride`-th value of a block only: hundreds of values a bin even at the
// longest recordings. A tape's tones last tens of values a cycle and a
// prime stride falls on every phase of them in turn, so a bin's extremes
// are those of the tones in it; only a spike shorter than the stride (under
// 3 ms at 22050 Hz) may be missed, and a dropout shows once it fills a bin.

#include <cstdint>
#include <vector>

class SignalEnvelope {
public:
    static constexpr int binCount = 2048;
    static constexpr int stride = 61;

    SignalEnvelope();

    // Forgets every value and the recording's length.
    void clear();
    // A block of the recording (see showSignalBlock in StatusHooks.h). The
    // first block with a positive duration sets the recording's length.
    void take(const unsigned char* values, int count, int width, double firstSecond,
              double secondsPerValue, double duration);

    // The recording's length in seconds; 0 before the first block.
    double getDuration() const { return duration; }
    // The lowest and highest value of bins [from, to), or false when none of
    // them holds a value yet.
    bool range(int from, int to, int& lowest, int& highest) const;

private:
    double duration = 0;
    std::vector<std::int16_t> lowest;
    std::vector<std::int16_t> highest;  // below lowest: the bin has no value yet
};
