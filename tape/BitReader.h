#pragma once

// The cycle reader made meaningful for one recording: calibration on the
// leader tone of the first load finds the crossing level and the bit lengths,
// and synchronisation finds the sync that opens every load:
//
//   leader: 1 1 1 ... 1   sync: 0  1 0 1 0 0 1 0 1  1   first framed byte ...
//                              start  0xA5          stop
//
// 0xA5 reads the same in either bit order, so the register is compared as
// read. After `open` the reader stands just after the first load's sync.

#include <cstdint>

#include "tape/CycleReader.h"

class BitReader : public CycleReader {
public:
    BitReader() = default;
    ~BitReader() override = default;

    // Opens, calibrates and synchronises on the first load. A recording that
    // ends before that ends the process with one line and status 1.
    int open(const char* name, int minHalfCycle, int verbosity);

    unsigned char readBit();      // clears the register first: 0 or 1
    unsigned char readTwoBits();  // clears the register first: 0 to 3

    // Reads the bit after a stop bit: the next byte's start bit, or the end
    // marker of the load's bytes. A recording that ends inside the cycle
    // still gives a 1 when what it holds of the cycle is already as long as
    // a 1 bit (a 0 bit is never that long); otherwise the end of the
    // recording passes through.
    unsigned char readMarkerBit();

    void calibrate();
    // Reads on until just after the next sync byte and its stop bit. A 0 in
    // place of the stop bit behind a leader tone is the sync of a load all
    // the same, one whose sync is damaged: the search ends there and returns
    // false. Any other sync returns true.
    bool synchronize();
    // As synchronize, but only for the sync of a load: a leader tone of at
    // least `leastToneHalves` steady half cycles comes before its start
    // bit, or nothing but such half cycles since the search began (when
    // `sinceStart`) or since the last silence met (a load whose leader is
    // short or none). A sync among the bytes of a load broken off by damage
    // has neither and is passed over. Returns the read position where that
    // tone began.
    double synchronizeAfterLeader(int leastToneHalves, bool sinceStart = true);

    // A half cycle of a steady tone: within a quarter (at least 2 samples)
    // of the half of a 1 bit that calibration measured (the 0-bit length).
    // A tremolo's trough reads as 1 bits too, but of uneven half cycles; a
    // tone read through hiss at a high rate wavers by more than 2 samples.
    bool steadyHalf(std::int64_t length) const
    {
        const std::int64_t slack = zeroBitLength / 4 > 2 ? zeroBitLength / 4 : 2;
        return length >= zeroBitLength - slack && length <= zeroBitLength + slack;
    }

    // A leader tone: 17 one bits, more than the bytes of a load hold in a
    // row (a byte 0xFF and its stop bit are nine, a load's end eleven).
    static constexpr int leaderToneHalves = 34;

    // What the last search found besides the sync. Whether the sync stood
    // behind a leader tone (as above, counting from where the search began);
    // whether its stop bit was a 0; and where a leader tone ran into a
    // silence before it (a read position; -1 for none): the place a dropout
    // may have taken a load's sync.
    bool syncBehindLeader = true;
    bool syncStopBitBad = false;
    double leaderLostAt = -1;

    // The reader's place, to read a stretch again from there.
    struct Place {
        double position = 0;
        int previousSample = 0;
        std::int64_t halfCycleCount = 0;
        unsigned char bitRegister = 0;
    };
    Place place() const { return {wav.position, previousSample, halfCycleCount, bitRegister}; }
    void returnTo(const Place& p);

private:
    // The one search behind both: with `anySync`, the first sync met, noting
    // whether it stood behind a leader; else only one behind a leader.
    double findSync(int leastToneHalves, bool anySync, bool sinceStart);
};
