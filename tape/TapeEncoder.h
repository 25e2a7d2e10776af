#pragma once

// Framed bytes and pairs of the tape signal. A pair is 20 bit cycles:
//
//   0  first byte (8 bits)  1  middle  second byte (8 bits)  1
//
// The middle bit is 0 (the second byte's start bit) except in a load's last
// pair when its first byte is the check sum: then it is the end marker 1.
// `checkSum` sums the values of the data bytes written; the caller seeds it
// with 0xA5 at the start of each load.

#include "tape/TapeWriter.h"

class TapeEncoder {
public:
    TapeEncoder();
    virtual ~TapeEncoder();

    void writeBit(int bit);
    // mode 0: two data bytes; mode 1: the check sum and the filler.
    void writeBytePair(int mode, unsigned char b1, unsigned char b2);
    // x and y are the bytes of the two halves of an interleaved load.
    void writeInterleavedPair(int mode, unsigned char x, unsigned char y);

    TapeWriter writer;
    unsigned char checkSum = 0;
    unsigned char previousCheckSum = 0;
    unsigned char lastByte = 0;

private:
    void addToCheckSum(unsigned char value);
};
