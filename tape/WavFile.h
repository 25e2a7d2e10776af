#pragma once

// RIFF/WAVE access, one channel value at a time.
//
// The 44-byte header this code writes (little-endian; hex bytes):
//
//   0  "RIFF"          4  file length - 8      8  "WAVE"        12 "fmt "
//  16  10 00 00 00     20 format (1)          22 channels      24 sample rate
//  28  bytes/second    32 block align         34 bits/sample   36 "data"
//  40  file length - 44
//
// On the program side a value is a level from -100 to +100; in the file it is
// an 8-bit unsigned or a 16-bit signed little-endian value.
//
// Reading takes the recordings that recorders and editors make (WaveFormat
// says which) and shows the reader one form of them: the file as it would
// be with that 44-byte header and its samples at 8 bits (8-bit files) or at
// 16 bits (all others; SampleWords converts the wider ones):
//
//   the file:   RIFF WAVE | fmt | LIST ... | data: 24-bit values | other chunks
//   the reader: 44-byte header | data: the same values at 16 bits
//                          ^ offset 44, the first sample
//
// Positions, the byte rate, the data length and so every time and progress
// report are those of that 16-bit file, and the samples end where the data
// chunk ends. The header fields below (`bitsPerSample`, `bytesPerSecond`, ...)
// describe that form; printInfo shows the file's own. A file whose samples
// the reader cannot take is refused at open, with one line that says why.
//
// The form is read through a cache of one 200,000-byte block, converted a
// block at a time; `position` may be put anywhere in it. Writing checks rate,
// width and channels.
//
// Both directions are per value, so both keep their per-value work to a table
// look-up: reading indexes the cached block directly while `position` stays
// inside it, and writing collects bytes in a buffer of its own that goes to
// the file in large chunks.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "loadfile/OutputFile.h"
#include "tape/WaveFormat.h"

class WavFile {
public:
    static constexpr int blockSize = 200000;
    static constexpr int headerSize = 44;  // also where the samples begin

    WavFile();
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    int openInput(const char* name);
    // Opens a recording held in memory, the whole file in `bytes`, for a
    // second reading of a stretch of another one (see tape/Reading.h). It
    // reports no progress and leaves the time helper to its owner; `name`
    // only names it in messages.
    int openMemory(std::vector<unsigned char> bytes, const char* name);
    // A reader of the samples for another reading: no progress reports, and
    // the time helper stays with the recording being decoded. Set before
    // openInput.
    bool quiet = false;
    // The refusal line for a recording format this writer cannot write, or
    // an empty text for 22050 or 44100 Hz, 8 or 16 bits, 1 or 2 channels.
    static std::string unsupportedFormat(int sampleRate, int bitsPerSample, int channels);
    // The recording is written under a temporary name and takes its own name
    // only in closeOutput, complete (see OutputFile); an output that is
    // never closed leaves no file, and an earlier one of the name as it was.
    int openOutput(const char* name, int sampleRate, int bitsPerSample, int channels);
    void closeOutput();
    // Hands every value written so far to the file; one that cannot be
    // written ends the process.
    void flush();

    int readSample();  // the level at `position`, which moves on
    // For a reader that scans many values in a row: the bytes of the whole
    // values cached from `position` on (one a value at 8 bits, two at 16),
    // and in `count` how many values there are; none (count 0) when the next
    // value is not whole in the cache, and readSample must take it. The
    // reader moves `position` past the values it takes; levelOf and
    // levelOfWord give each value's level, as readSample would.
    const unsigned char* cachedValues(int& count) const;
    // For a reader that keeps what it found in the cached values: the whole
    // cached block from its first byte, in `bytes` how many it holds, and in
    // `fills` how many times a block was filled, which changes whenever the
    // bytes may have.
    const unsigned char* cachedBlock(int& bytes, int& fills) const;
    int levelOf(unsigned char value) const { return readLevels[value]; }
    void writeSample(int level);
    void writeSilence(double seconds);

    // The bytes of the form the reader sees (above), at its offsets.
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

    // The output's write position in bytes: what the output stream would
    // report, buffered bytes included; -1 while no output is open.
    double writePosition() const
    {
        return mode == 2 ? static_cast<double>(outFlushed + outUsed) : -1.0;
    }

    // Fields the owners read and set directly: the bit reader sets `verbosity`
    // and moves `position`; the tape writer reads `channels` and `sampleRate`.
    // While reading they describe the form the reader sees: PCM of 8 or 16
    // bits, `dataLength` bytes of it.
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
    double position = 0;

protected:
    // For the tape writer, which writes whole cycles at once: the bytes that
    // writeSample would write for the level (1 or 2; the output must be open),
    // and the bytes themselves, appended as writeSample appends them.
    int levelBytes(int level, unsigned char* bytes) const;
    void writeBytes(const unsigned char* bytes, int count);
    void requireOutput() const;  // stops the process unless open for writing

private:
    int startReading();  // the header, the format checks and the first block
    void readHeader();
    bool tagAt(double at, const char* tag);  // the four letters at the offset
    double nextChunk(double at, double size);  // after the chunk at `at` of `size` bytes
    void readStored(double at, unsigned char* bytes, int count);  // all, or Error::endOfFile
    int readStoredPart(double at, unsigned char* bytes, int count);  // those there are
    void checkSampleFormat();
    void buildViewHeader();
    void putFormat(unsigned char* header) const;  // offsets 20 to 35, from the fields
    int fillBlock(double begin, double end);
    [[noreturn]] void refuse(const std::string& what) const;
    int readSampleSlowly();
    void buildReadLevels();
    void buildWriteLevels();
    void appendByte(unsigned char value);
    bool flushOutput();  // false when the output could not be written
    void checkWritten();
    [[noreturn]] void writeFault();
    void reportProgress();
    void showBlockSignal();
    [[noreturn]] void readFault();

    int volume = 100;  // percent: 100 after construction, 95 after openOutput

    std::ifstream in;
    std::vector<unsigned char> memory;  // the file, when it is held in memory
    bool memoryOpen = false;
    bool inputOpen() const { return memoryOpen || in.is_open(); }
    void closeInput();
    std::string fileName;
    double fileLength = 0;  // of the file itself
    // The file's own description of its samples, where they are, and the
    // length of the form the reader sees (header and data) that they make.
    WaveFormat stored;
    double dataStart = 0;
    double storedDataLength = 0;
    int storedWidth = 0;  // bytes a value
    double viewLength = 0;
    unsigned char viewHeader[headerSize] = {};
    // Values wider than 16 bits pass through here on their way into the block.
    static constexpr int stagingValues = 16384;
    std::unique_ptr<unsigned char[]> staging;
    int currentBlock = 0;
    int blockOffset = 0;
    unsigned char lastByte = 0;
    unsigned char wordBytes[2] = {};
    unsigned char longWordBytes[4] = {};
    unsigned char header[headerSize];
    OutputFile out;
    std::string outputName;

    // The file offsets the cached block holds, [cacheBegin, cacheEnd): empty
    // while the input is closed, and never past the file's length.
    double cacheBegin = 0;
    double cacheEnd = 0;
    int blockFills = 0;
    // The first progress report waits until the header has given the byte
    // rate and the duration it is measured with.
    bool headerRead = false;
    signed char readLevels[256] = {};       // 8-bit value -> level, at `volume`
    unsigned char writeLevels[201][2] = {};  // level + 100 -> bytes written

    static constexpr int outCapacity = 1 << 16;
    std::unique_ptr<unsigned char[]> outBuffer;
    int outUsed = 0;
    std::int64_t outFlushed = 0;  // bytes already handed to `out`

    unsigned char block[blockSize];
};

// v / 32767 * 100 (v / 32768 * 100 below 0) truncated: the integer
// quotients are the same for every 16-bit value, and lie in -100 .. 100.
inline int levelOfWord(unsigned char low, unsigned char high)
{
    const int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
    return v >= 0 ? v * 100 / 32767 : v * 100 / 32768;
}

inline int WavFile::readSample()
{
    // The common case: a value inside the cached block. Everything else, and
    // every fault, takes the full path through readByte, which also keeps
    // `blockOffset` and `lastByte` (nothing reads them).
    const double at = position;
    if (mode == 1 && at >= cacheBegin) {
        if (bitsPerSample == 8 && at < cacheEnd) {
            position = at + 1;
            return readLevels[block[static_cast<int>(at - cacheBegin)]];
        }
        if (bitsPerSample != 8 && at + 1 < cacheEnd) {
            position = at + 2;
            const int offset = static_cast<int>(at - cacheBegin);
            return levelOfWord(block[offset], block[offset + 1]);
        }
    }
    return readSampleSlowly();
}

inline const unsigned char* WavFile::cachedValues(int& count) const
{
    const double at = position;
    count = 0;
    if (mode != 1 || !(at >= cacheBegin && at < cacheEnd))
        return nullptr;
    const int offset = static_cast<int>(at - cacheBegin);
    const int bytes = static_cast<int>(cacheEnd - cacheBegin) - offset;
    count = bitsPerSample == 8 ? bytes : bytes / 2;
    return block + offset;
}

inline const unsigned char* WavFile::cachedBlock(int& bytes, int& fills) const
{
    bytes = mode == 1 ? static_cast<int>(cacheEnd - cacheBegin) : 0;
    fills = blockFills;
    return block;
}
