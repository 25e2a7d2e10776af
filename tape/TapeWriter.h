#pragma once

// Writes the machine's tape signal: one bit is one cycle, low half first.
// At 22050 samples a second a 1 bit is 14 samples (7 low, 7 high) and a 0 bit
// 7 samples (3 low, 1 middle, 3 high); at 44100 every level fills two frames,
// and every channel carries the same level.
//
//   1 bit:  ___ ___ ___ ___ ___ ___ ___ ^^^ ^^^ ^^^ ^^^ ^^^ ^^^ ^^^
//   0 bit:  ___ ___ ___ --- ^^^ ^^^ ^^^
//
// A cycle's bytes depend only on its length and the output's format, so the
// bytes of the two lengths in use are built once per output and copied.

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

private:
    // The bytes of one level on every channel: up to 2 frames x 2 channels x
    // 2 bytes.
    static constexpr int maxLevelSize = 8;
    static constexpr int maxCachedLength = 32;
    struct CyclePattern {
        int length = -1;  // the cycle length these bytes are for; -1: none
        int size = 0;
        unsigned char bytes[maxCachedLength * maxLevelSize];
    };

    int levelPattern(int level, unsigned char* bytes) const;
    void writeCycleLevels(int length);

    // One slot for odd and one for even lengths: a 0 and a 1 bit never
    // push each other out.
    CyclePattern patterns[2];
};
