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

    void calibrate();
    // Reads on until just after the next sync byte and its stop bit.
    void synchronize();
    // As synchronize, but only for the sync of a load: a leader tone of at
    // least `leastToneHalves` half cycles of a 1 bit comes before its start
    // bit, or nothing but such half cycles since the search began or since
    // the last silence (a load whose leader is short or none). A sync among
    // the bytes of a load broken off by damage has neither and is passed
    // over. Returns the read position where that tone began.
    double synchronizeAfterLeader(int leastToneHalves);
};
