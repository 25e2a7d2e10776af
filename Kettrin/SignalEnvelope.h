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
// at every 61st value, which still reads every cache line of the block,
// cost up to 5 % of a decoding), so it looks at a few short runs of values
// in each bin only, whatever the recording's length:
//
//   |<------------------------- bin -------------------------->|
//   |[run]        |[run]        |[run]        |[run]        |
//   |<-- span -->|   span: a quarter of a bin, a multiple of the run
//
// A run of 64 bytes holds a few cycles of the tape's tones at 8 bits and
// half a cycle at 16-bit stereo, and a span is no whole number of cycles,
// so the runs of the bins under a column meet the tones at many phases and
// show their extremes; a spike or a dropout between runs may be missed. A
// short recording, with less than four runs a bin, is looked at whole. Runs
// are counted from the first sample, so the same values are looked at
// whichever blocks bring them, and each goes into the bin where it begins.

#include <cstdint>
#include <vector>

class SignalEnvelope {
public:
    static constexpr int binCount = 2048;
    static constexpr int runBytes = 64;
    static constexpr int runsABin = 4;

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
