#include "tape/CycleReader.h"

#include "loadfile/Error.h"

int CycleReader::previousSample = 0;
int CycleReader::halfCycleCount = 0;
int CycleReader::averageRing[CycleReader::averageSize] = {};
int CycleReader::averageNext = 0;
int CycleReader::averageCount = 0;
double CycleReader::averageSum = 0;

namespace {
// Which side of the level a sample lies on: -1 below, 0 on it, +1 above.
// The level always holds a whole number, and samples run from -100 to +100,
// so comparing with the level as an int, kept within -101 .. 101, gives the
// same sides.
inline int levelAsInt(double level)
{
    return level < -101 ? -101 : level > 101 ? 101 : static_cast<int>(level);
}
inline int sideOf(int sample, int level) { return (sample > level) - (sample < level); }

// A sample equal to the level is never a crossing by itself; the first
// sample after it that differs from the level always is.
inline bool isCrossing(int previousSide, int side) { return side != 0 && side != previousSide; }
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
    const int crossingLevel = levelAsInt(level);
    const bool crossing =
        isCrossing(sideOf(previousSample, crossingLevel), sideOf(sample, crossingLevel));
    previousSample = sample;
    return crossing;
}

int CycleReader::halfCycleLength(bool check)
{
    const double start = wav.position;
    // A crossing seen fewer than `minimum` samples into a half cycle is noise
    // on the edge, not the end of the half cycle.
    const int minimum = minHalfCycle != 0 ? minHalfCycle : zeroBitLength / 3;

    // The loop runs once per sample: it keeps the shared state in locals and
    // hands it back on every way out, the end of the recording included.
    // Values already in the wave file's cache are scanned in place.
    const int crossingLevel = levelAsInt(level);
    int previous = previousSample;
    int previousSide = sideOf(previous, crossingLevel);
    int count = halfCycleCount;
    // Takes one sample; true when it ends the half cycle.
    auto ends = [&](int sample) {
        previous = sample;
        const int side = sideOf(sample, crossingLevel);
        const bool crossing = isCrossing(previousSide, side);
        previousSide = side;
        if (crossing && count >= minimum)
            return true;
        ++count;
        return false;
    };
    try {
        for (bool ended = false; !ended;) {
            int available = 0;
            const unsigned char* values = wav.cachedValues(available);
            if (available == 0) {
                ended = ends(wav.readSample());
                continue;
            }
            int taken = 0;
            if (wav.bitsPerSample == 8) {
                while (taken < available && !ended)
                    ended = ends(wav.levelOf(values[taken++]));
                wav.position += taken;
            } else {
                for (; taken < available && !ended; ++taken)
                    ended = ends(levelOfWord(values[2 * taken], values[2 * taken + 1]));
                wav.position += 2.0 * taken;
            }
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
