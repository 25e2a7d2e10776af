#pragma once

// Writes the machine's tape signal: one bit is one cycle, low half first.
// At 22050 samples a second a 1 bit is 14 samples (7 low, 7 high) and a 0 bit
// 7 samples (3 low, 1 middle, 3 high); at 44100 every level fills two frames,
// and every channel carries the same level.

#include "tape/WavFile.h"

class TapeWriter : public WavFile {
public:
    TapeWriter();
    ~TapeWriter();

    int openOutput(const char* name, int sampleRate, int bitsPerSample, int channels);
    void close();

    void writeCycle(int length);  // one cycle of `length` samples at 22050 Hz
    void writeLevel(int level);   // one frame on every channel (two at 44100)
    void writeZeroBit();
    void writeOneBit();
    void writeByte(unsigned char registerForm);  // bit 7 first

    unsigned char checkSum = 0;  // sum of the register forms written; nothing reads it
    int zeroBitLength = 7;
    int oneBitLength = 14;
    int cycleCount = 0;
};
