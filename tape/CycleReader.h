#pragma once

// Samples -> half cycles -> cycles -> bits of the tape signal.
//
// A half cycle runs from the sample at which one accepted crossing of the
// crossing level was seen up to the sample before the next:
//
//        level  ....+------+......+------+......
//                   |      |      |      |
//               ----+      +------+      +----
//                   ^ half ^ half ^
//
// Two half cycles make a cycle; a cycle shorter than `bitThreshold` samples
// is a 0 bit, any other a 1 bit. Bits shift into `bitRegister` from the right,
// so the first of eight bits ends in bit 7 (the register form of a tape byte).
//
// The measuring state (the last sample, the half cycle being counted and the
// running average of calibration) lives once per process: every reader
// shares it and nothing resets it, so a second decoding in the same process
// starts where the first one stopped. Only one reader may be in use at a time.
//
// Half-cycle lengths are 64-bit counts of samples: a silence in a recording
// of 8-bit values may be longer than 2^31 samples (a wave file's data runs to
// 4 GiB), and it is measured as one half cycle.

#include <cstdint>

#include "tape/WavFile.h"

class CycleReader {
public:
    static constexpr int averageSize = 50;

    CycleReader() = default;
    virtual ~CycleReader() = default;
    CycleReader(const CycleReader&) = delete;
    CycleReader& operator=(const CycleReader&) = delete;

    // Opens the recording for input (a recording that cannot be opened ends
    // the process there). minHalfCycle 0 lets the reader choose the shortest
    // half cycle from the 0-bit length.
    int open(const char* name, int minHalfCycle, int verbosity);

    // Reads one sample: whether the signal crossed `level` since the last.
    bool crossed();
    // Samples in the next half cycle. With `check`, one longer than a 0 and a
    // 1 cycle together sets the read position back to where it began and
    // throws Error::badWavLength.
    std::int64_t halfCycleLength(bool check);
    std::int64_t cycleLength();  // two checked half cycles
    // Reads samples until one crosses the level after at least `minimum`
    // samples were passed over: the way past a silence. The half-cycle count
    // is left as it is.
    void skipToCrossing(int minimum);
    // Puts the value into the ring of the last 50 and returns their mean.
    double runningAverage(std::int64_t value);

    // Shifts `count` bits into the register without clearing it first.
    unsigned char readBits(int count);
    unsigned char readByte() { return readBits(8); }
    unsigned char readBit();  // clears the register first: 0 or 1

    WavFile wav;
    int oneBitLength = 0;
    int zeroBitLength = 0;
    double bitThreshold = 0;  // always a whole number
    unsigned char bitRegister = 0;
    double level = 0;  // the crossing level; always a whole number
    int minHalfCycle = 0;

    // The process-wide measuring state, zero when the program starts.
    static int previousSample;
    static std::int64_t halfCycleCount;
    static std::int64_t averageRing[averageSize];
    static int averageNext;
    static int averageCount;
    static double averageSum;

private:
    // Reads samples until one crosses the level while `count` is at least
    // `minimum`, adding 1 to count for every other sample.
    void scanToCrossing(std::int64_t& count, int minimum);
};
