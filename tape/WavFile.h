#pragma once

// RIFF/WAVE PCM access, one channel value at a time.
//
// The 44-byte header this code writes (little-endian; hex bytes):
//
//   0  "RIFF"          4  file length - 8      8  "WAVE"        12 "fmt "
//  16  10 00 00 00     20 format (1)          22 channels      24 sample rate
//  28  bytes/second    32 block align         34 bits/sample   36 "data"
//  40  file length - 44
//
// On the program side a value is a level from -100 to +100; in the file it is
// an 8-bit unsigned or a 16-bit signed little-endian value. Reading goes
// through a cache of one 200,000-byte block and takes values from wherever
// the owner puts `position` to the end of the file; nothing in the header is
// checked when reading. Writing checks rate, width and channels.

#include <fstream>
#include <string>

class WavFile {
public:
    static constexpr int blockSize = 200000;
    static constexpr int headerSize = 44;

    WavFile();
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    int openInput(const char* name);
    int openOutput(const char* name, int sampleRate, int bitsPerSample, int channels);
    void closeOutput();

    int readSample();            // the level at `position`, which moves on
    void writeSample(int level);
    void writeSilence(double seconds);

    unsigned char readByte(double at);
    void readTwoBytes(double at, unsigned char* buffer);
    unsigned int readWord(double at);
    int readSignedWord(double at);
    unsigned int readLongWord(double at);
    int loadBlock(int index);
    [[noreturn]] void throwEndOfFile();

    bool atEnd();
    void printInfo();
    int getDuration() const;
    double byteLength();
    void checkOpen() const;

    // The output's write position in bytes (what the stream would report).
    double writePosition() const;

    // Fields the owners read and set directly: the bit reader sets `verbosity`
    // and moves `position`; the tape writer reads `channels` and `sampleRate`.
    int format = 0;
    int channels = 0;
    int bytesPerSample = 0;  // the header's block align
    int bitsPerSample = 0;
    int sampleRate = 0;
    int bytesPerSecond = 0;
    double dataLength = 0;
    double duration = 0;
    int verbosity = 0;
    int mode = 0;  // 0 closed, 1 reading, 2 writing
    int volume = 100;
    double position = 0;

private:
    std::ifstream in;
    std::string fileName;
    double fileLength = 0;
    int currentBlock = 0;
    int blockOffset = 0;
    unsigned char lastByte = 0;
    unsigned char wordBytes[2] = {};
    unsigned char longWordBytes[4] = {};
    unsigned char header[headerSize];
    std::ofstream out;
    unsigned char block[blockSize];
};
