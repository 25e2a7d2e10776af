#include "tape/CycleReader.h"

#include "loadfile/Error.h"

int CycleReader::previousSample = 0;
int CycleReader::halfCycleCount = 0;
int CycleReader::averageRing[CycleReader::averageSize] = {};
int CycleReader::averageNext = 0;
int CycleReader::averageCount = 0;
double CycleReader::averageSum = 0;

namespace {
// A sample equal to the level is never a crossing by itself; the first
// sample after it that differs from the level always is.
inline bool isCrossing(int previous, int sample, double level)
{
    if (previous < level)
        return sample > level;
    if (previous > level)
        return sample < level;
    return sample != level;
}
}  // namespace

int CycleReader::open(const char* name, int shortestHalfCycle, int verbosity)
{
    wav.verbosity = verbosity;
    wav.openInput(name);
    minHalfCycle = shortestHalfCycle;
    return 0;
}

bool CycleReader::crossed()
{
    const int sample = wav.readSample();
    const bool crossing = isCrossing(previousSample, sample, level);
    previousSample = sample;
    return crossing;
}

int CycleReader::halfCycleLength(bool check)
{
    const double start = wav.position;
    // A crossing seen fewer than `minimum` samples into a half cycle is noise
    // on the edge, not the end of the half cycle.
    const int minimum = minHalfCycle != 0 ? minHalfCycle : zeroBitLength / 3;

    // The loop runs once per sample: it keeps the shared state in locals
    // and hands it back on every way out, the end of the recording included.
    const double crossingLevel = level;
    int previous = previousSample;
    int count = halfCycleCount;
    try {
        for (;;) {
            const int sample = wav.readSample();
            const bool crossing = isCrossing(previous, sample, crossingLevel);
            previous = sample;
            if (crossing && count >= minimum)
                break;
            ++count;
        }
    } catch (...) {
        previousSample = previous;
        halfCycleCount = count;
        throw;
    }
    previousSample = previous;
    halfCycleCount = count;

    if (check && oneBitLength > 0 && count > oneBitLength + zeroBitLength) {
        // Silence or a dropout: let the caller start again where it began.
        // The count stays, so checked reads keep failing until an unchecked
        // one takes the whole stretch as one half cycle.
        wav.position = start;
        throw Error::badWavLength();
    }
    // The sample that showed the crossing is the next half cycle's first.
    halfCycleCount = 1;
    return count;
}

int CycleReader::cycleLength()
{
    const int first = halfCycleLength(true);
    return first + halfCycleLength(true);
}

double CycleReader::runningAverage(int value)
{
    if (averageCount < averageSize)
        ++averageCount;
    else
        averageSum -= averageRing[averageNext];
    averageRing[averageNext] = value;
    averageSum += value;
    if (++averageNext == averageSize)
        averageNext = 0;
    return averageSum / averageCount;
}

unsigned char CycleReader::readBits(int count)
{
    for (int i = 0; i < count; ++i) {
        const int bit = cycleLength() < bitThreshold ? 0 : 1;
        bitRegister = static_cast<unsigned char>(bitRegister << 1 | bit);
    }
    return bitRegister;
}

unsigned char CycleReader::readBit()
{
    bitRegister = 0;
    return readBits(1);
}
