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
// The decoder reads every value; the envelope must not slow it down (a look
// at every 61st value, which still touches every byte's cache line, cost up
// to 5 % of a decoding), so it looks at a short run of values in each span
// of the recording only:
//
//   |<------------- span (up to 1024 bytes) ------------->|
//   |[ runBytes (64) ]                                    |[ 64 ] ...
//
// A short recording, with fewer than four spans a bin, has shorter spans,
// down to the run itself: every value.
//
// 64 bytes hold a few cycles of the tape's tones at 8 bits and half a cycle
// at 16-bit stereo, and a span is no whole number of cycles, so the runs of
// a bin meet every phase of the tones and its extremes are theirs; only a
// spike between runs may be missed, and a dropout shows once it fills a
// bin. Runs are counted from the first sample, so the same values are looked
// at whichever blocks bring them, and each goes into the bin where it
// begins.

#include <cstdint>
#include <vector>

class SignalEnvelope {
public:
    static constexpr int binCount = 2048;
    static constexpr int longestSpan = 1024;  // bytes
    static constexpr int runBytes = 64;

    // The bytes from one run's start to the next, for a recording of the
    // length with values of the width and rate: a multiple of the run.
    static int spanBytes(double duration, double secondsPerValue, int width);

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
