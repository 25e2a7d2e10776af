#include "tape/TapeWriter.h"

#include <cstring>

TapeWriter::TapeWriter() = default;

// An output still open here was never finished: the wave file drops it.
TapeWriter::~TapeWriter() = default;

int TapeWriter::openOutput(const char* name, int rate, int bits, int channelCount)
{
    cycleCount = 0;
    // The format may change with the new output: build the cycles afresh.
    for (CyclePattern& pattern : patterns)
        pattern.length = -1;
    return WavFile::openOutput(name, rate, bits, channelCount);
}

void TapeWriter::close() { closeOutput(); }

// The bytes that writeLevel writes for the level: one value per channel, each
// value twice at 44100 samples a second.
int TapeWriter::levelPattern(int level, unsigned char* bytes) const
{
    unsigned char value[2];
    const int valueSize = levelBytes(level, value);
    const int repeats = sampleRate == 44100 ? 2 : 1;
    int size = 0;
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < repeats; ++i) {
            std::memcpy(bytes + size, value, valueSize);
            size += valueSize;
        }
    return size;
}

void TapeWriter::writeLevel(int level)
{
    // Before the output is open there is no channel count to go by: writing
    // then is a fault, not nothing.
    requireOutput();
    if (channels < 1 || channels > 2) {
        // No output opened here has such a channel count; value by value.
        for (int channel = 0; channel < channels; ++channel)
            for (int i = sampleRate == 44100 ? 2 : 1; i > 0; --i)
                writeSample(level);
        return;
    }
    unsigned char bytes[maxLevelSize];
    writeBytes(bytes, levelPattern(level, bytes));
}

// n / 2 levels low, one level in the middle when n is odd, the rest high.
void TapeWriter::writeCycleLevels(int length)
{
    int written = 0;
    for (; written < length / 2; ++written)
        writeLevel(-100);
    if (length % 2 != 0) {
        writeLevel(0);
        ++written;
    }
    for (; written < length; ++written)
        writeLevel(+100);
}

void TapeWriter::writeCycle(int length)
{
    ++cycleCount;
    if (length < 1 || length > maxCachedLength || channels < 1 || channels > 2) {
        writeCycleLevels(length);
        return;
    }
    requireOutput();
    CyclePattern& pattern = patterns[length & 1];
    if (pattern.length != length) {
        unsigned char low[maxLevelSize], middle[maxLevelSize], high[maxLevelSize];
        const int levelSize = levelPattern(-100, low);
        levelPattern(0, middle);
        levelPattern(+100, high);
        int size = 0;
        int written = 0;
        for (; written < length / 2; ++written, size += levelSize)
            std::memcpy(pattern.bytes + size, low, levelSize);
        if (length % 2 != 0) {
            std::memcpy(pattern.bytes + size, middle, levelSize);
            size += levelSize;
            ++written;
        }
        for (; written < length; ++written, size += levelSize)
            std::memcpy(pattern.bytes + size, high, levelSize);
        pattern.length = length;
        pattern.size = size;
    }
    writeBytes(pattern.bytes, pattern.size);
}

void TapeWriter::writeZeroBit() { writeCycle(zeroBitLength); }

void TapeWriter::writeOneBit() { writeCycle(oneBitLength); }

void TapeWriter::writeByte(unsigned char registerForm)
{
    checkSum = static_cast<unsigned char>(checkSum + registerForm);
    for (int bit = 7; bit >= 0; --bit)
        writeCycle((registerForm >> bit) & 1 ? oneBitLength : zeroBitLength);
}
