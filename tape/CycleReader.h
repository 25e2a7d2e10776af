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
// running average of calibration) belongs to the reader and starts at zero,
// so every decoding, the first of a process or a later one, measures the
// recording from the same start and finds the same loads in it.
//
// A half cycle is found in the raw values the wave file caches (8 or 16
// bits, wider samples already converted): 16-bit values are compared,
// sixteen bytes at a time, with the band of raw values on the side of the
// level that the last sample lies on; for 8-bit values, whose half cycles at
// 22050 Hz are only a few samples long, the crossings of the whole cached
// block are found once (CrossingMap) and each half cycle looks its end up
// there. A cursor keeps the scan's place in the cached values for all the
// half cycles of one read (a bit, a byte), so the work per half cycle is a
// few instructions. What it finds is what reading the values one by one by
// the rules above finds.
//
// Half-cycle lengths are 64-bit counts of samples: a silence in a recording
// of 8-bit values may be longer than 2^31 samples (a wave file's data runs to
// 4 GiB), and it is measured as one half cycle.

#include <cstdint>

#include "tape/CrossingMap.h"
#include "tape/ValueScan.h"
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

    // The measuring state, zero for a new reader.
    int previousSample = 0;
    std::int64_t halfCycleCount = 0;
    std::int64_t averageRing[averageSize] = {};
    int averageNext = 0;
    int averageCount = 0;
    double averageSum = 0;

private:
    // Where consecutive half-cycle reads stand in the wave file's cached
    // values, so that each finds its values without going back to the read
    // position: the values cached from the position when the cursor was
    // opened (none when the next value is not whole in the cache), how many
    // of them were read, and the side of the level of the last one (in the
    // byte scan, only until one is taken: the values tell it after that).
    struct Cursor {
        const unsigned char* values = nullptr;
        int available = 0;
        int taken = 0;
        double begin = 0;  // the read position of values[0]
        int blockIndex = 0;  // of values[0] in the cached block, for the crossing map
        int side = 0;
        int minimum = 0;           // the shortest half cycle a crossing ends
        std::int64_t longest = 0;  // the longest checked half cycle
    };
    // With `crossingMap`, 8-bit values are read through the crossing map,
    // which is found for the cached block if it was not yet; the scan
    // onwards, through silences, compares the values themselves.
    [[gnu::always_inline]] Cursor openCursor(int minimum, bool crossingMap = true);
    // Hands the read position and the last sample back to the members.
    template <int width>
    void closeCursor(const Cursor& cursor);
    // Scans the cursor's values on to a crossing while `count` is at least
    // the minimum, adding 1 to count for every other value; true when one
    // ended the scan, false when the cursor's values ran out first.
    // Both are inlined into the loops that read half cycles, so that the
    // cursor stays in registers from one half cycle to the next.
    template <int width>
    [[gnu::always_inline]] bool scanCursor(Cursor& cursor, std::int64_t& count);
    // The same for bytes, through the crossing map (see openCursor).
    [[gnu::always_inline]] bool scanCrossings(Cursor& cursor, std::int64_t& count);
    // A half cycle as halfCycleLength reads it, through the cursor.
    template <int width>
    [[gnu::always_inline]] std::int64_t nextHalfCycle(bool check, Cursor& cursor);
    // The scan through the file, block after block, with the state in the
    // members and `count` whenever the file is read.
    void scanOnwards(std::int64_t& count, int minimum);

    int shortestHalfCycle() const;
    template <int width>
    std::int64_t halfCycleLengthOf(bool check);
    template <int width>
    unsigned char readBitsOf(int count);

    // The bands of raw file values (bytes at 8 bits, signed 16-bit values
    // else) below, on and above the crossing level, found again whenever the
    // level or the sample width changes: raw values below firstOnLevel lie
    // below the level, those from firstAbove on above it.
    void findSideBounds();
    ValueScan::Band<1> byteBands[3];
    ValueScan::Band<2> wordBands[3];
    ValueScan::ByteSides byteSides;
    CrossingMap crossings;  // of the cached block, at 8 bits
    int firstOnLevel = 0;
    int firstAbove = 0;
    int sideOfRaw(int raw) const { return raw < firstOnLevel ? -1 : raw < firstAbove ? 0 : 1; }
    int crossingLevel = 0;  // `level` as an int, within -101 .. 101
    double boundsLevel = 0;
    int boundsBits = -1;  // none found yet
};
