#include "tape/CycleReader.h"

#include <cstring>

#include "loadfile/Error.h"

int CycleReader::previousSample = 0;
std::int64_t CycleReader::halfCycleCount = 0;
std::int64_t CycleReader::averageRing[CycleReader::averageSize] = {};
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

// Samples after which a half cycle is surely no part of a bit.
constexpr std::int64_t longHalfCycle = 1024;

// How many values from index `from` on, before `end`, equal the value at
// from - 1 (`from` is at least 1); values are `width` bytes (1 or 2). Eight
// bytes are compared at a time, 8 being a multiple of either width.
int equalRun(const unsigned char* values, int from, int end, int width)
{
    const unsigned char* last = values + (from - 1) * width;
    unsigned char repeated[8];
    for (int i = 0; i < 8; ++i)
        repeated[i] = last[i % width];
    std::uint64_t pattern;
    std::memcpy(&pattern, repeated, 8);
    const unsigned char* first = values + from * width;
    const unsigned char* p = first;
    const unsigned char* stop = values + end * width;
    for (std::uint64_t word; stop - p >= 8; p += 8) {
        std::memcpy(&word, p, 8);
        if (word != pattern)
            break;
    }
    while (p < stop && std::memcmp(p, last, static_cast<std::size_t>(width)) == 0)
        p += width;
    return static_cast<int>((p - first) / width);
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
    const int crossingLevel = levelAsInt(level);
    const bool crossing =
        isCrossing(sideOf(previousSample, crossingLevel), sideOf(sample, crossingLevel));
    previousSample = sample;
    return crossing;
}

std::int64_t CycleReader::halfCycleLength(bool check)
{
    const double start = wav.position;
    // A crossing seen fewer than `minimum` samples into a half cycle is noise
    // on the edge, not the end of the half cycle.
    const int minimum = minHalfCycle != 0 ? minHalfCycle : zeroBitLength / 3;
    std::int64_t count = halfCycleCount;
    try {
        scanToCrossing(count, minimum);
    } catch (...) {
        halfCycleCount = count;
        throw;
    }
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

void CycleReader::skipToCrossing(int minimum)
{
    std::int64_t skipped = 0;
    scanToCrossing(skipped, minimum);
}

void CycleReader::scanToCrossing(std::int64_t& counted, int minimum)
{
    // The loop runs once per sample: it keeps the shared state in locals and
    // hands it back on every way out, the end of the recording included.
    // Values already in the wave file's cache are scanned in place.
    const int crossingLevel = levelAsInt(level);
    int previous = previousSample;
    int previousSide = sideOf(previous, crossingLevel);
    std::int64_t count = counted;
    // Takes one sample; true when it ends the scan.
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
    // Scans `available` cached values of `width` bytes; returns how many it
    // took, the one that ended the scan included. Until the count reaches
    // longHalfCycle every value is looked at (no bit's half cycle is that
    // long). Beyond it the half cycle is silence, a dropout or a clipped
    // stretch: a run of values equal to the last one lies on its side of the
    // level, so the run is counted whole instead of value by value.
    auto scanCached = [&](const unsigned char* values, int available, int width,
                          auto levelAt, bool& ended) {
        int taken = 0;
        const std::int64_t plain = longHalfCycle - count;
        const int plainEnd =
            plain <= 0 ? 0 : plain < available ? static_cast<int>(plain) : available;
        while (taken < plainEnd)
            if ((ended = ends(levelAt(values, taken++))))
                return taken;
        while (taken < available) {
            if ((ended = ends(levelAt(values, taken++))))
                return taken;
            const int run = equalRun(values, taken, available, width);
            count += run;
            taken += run;
        }
        return taken;
    };
    auto byteLevel = [this](const unsigned char* values, int i) { return wav.levelOf(values[i]); };
    auto wordLevel = [](const unsigned char* values, int i) {
        return levelOfWord(values[2 * i], values[2 * i + 1]);
    };
    try {
        for (bool ended = false; !ended;) {
            int available = 0;
            const unsigned char* values = wav.cachedValues(available);
            if (available == 0) {
                ended = ends(wav.readSample());
                continue;
            }
            if (wav.bitsPerSample == 8)
                wav.position += scanCached(values, available, 1, byteLevel, ended);
            else
                wav.position += 2.0 * scanCached(values, available, 2, wordLevel, ended);
        }
    } catch (...) {
        previousSample = previous;
        counted = count;
        throw;
    }
    previousSample = previous;
    counted = count;
}

std::int64_t CycleReader::cycleLength()
{
    const std::int64_t first = halfCycleLength(true);
    return first + halfCycleLength(true);
}

double CycleReader::runningAverage(std::int64_t value)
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
