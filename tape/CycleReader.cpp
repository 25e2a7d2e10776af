#include "tape/CycleReader.h"

#include <algorithm>
#include <cstdint>

#include "loadfile/Error.h"
#include "tape/ValueScan.h"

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

int CycleReader::shortestHalfCycle() const
{
    // A crossing seen fewer than this many samples into a half cycle is
    // noise on the edge, not the end of the half cycle.
    return minHalfCycle != 0 ? minHalfCycle : zeroBitLength / 3;
}

std::int64_t CycleReader::halfCycleLength(bool check)
{
    return wav.bitsPerSample == 8 ? halfCycleLengthOf<1>(check) : halfCycleLengthOf<2>(check);
}

template <int width>
std::int64_t CycleReader::halfCycleLengthOf(bool check)
{
    Cursor cursor = openCursor(shortestHalfCycle());
    const std::int64_t length = nextHalfCycle<width>(check, cursor);
    closeCursor<width>(cursor);
    return length;
}

std::int64_t CycleReader::cycleLength()
{
    const std::int64_t first = halfCycleLength(true);
    return first + halfCycleLength(true);
}

unsigned char CycleReader::readBits(int count)
{
    return wav.bitsPerSample == 8 ? readBitsOf<1>(count) : readBitsOf<2>(count);
}

template <int width>
unsigned char CycleReader::readBitsOf(int count)
{
    // Every cycle is two checked half cycles, read through one cursor.
    Cursor cursor = openCursor(shortestHalfCycle());
    for (int i = 0; i < count; ++i) {
        const std::int64_t first = nextHalfCycle<width>(true, cursor);
        const std::int64_t cycle = first + nextHalfCycle<width>(true, cursor);
        const int bit = cycle < bitThreshold ? 0 : 1;
        bitRegister = static_cast<unsigned char>(bitRegister << 1 | bit);
    }
    closeCursor<width>(cursor);
    return bitRegister;
}

unsigned char CycleReader::readBit()
{
    bitRegister = 0;
    return readBits(1);
}

void CycleReader::skipToCrossing(int minimum)
{
    std::int64_t skipped = 0;
    scanOnwards(skipped, minimum);
}

// ------------------------------------------------------------ the scan

void CycleReader::findSideBounds()
{
    // Levels grow with the raw value, so each side is one band of raw
    // values: the first raw value at or above the level and the first above
    // it are found by halving.
    const int width = wav.bitsPerSample == 8 ? 1 : 2;
    const int crossing = levelAsInt(level);
    const int lowest = width == 1 ? 0 : -32768;
    const int beyond = width == 1 ? 256 : 32768;
    auto levelOfRaw = [&](int raw) {
        return width == 1 ? wav.levelOf(static_cast<unsigned char>(raw))
                          : levelOfWord(static_cast<unsigned char>(raw & 0xFF),
                                        static_cast<unsigned char>(raw >> 8 & 0xFF));
    };
    auto firstWhere = [&](auto holds) {
        int low = lowest;
        int high = beyond;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (holds(levelOfRaw(middle)))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    firstOnLevel = firstWhere([&](int sample) { return sample >= crossing; });
    firstAbove = firstWhere([&](int sample) { return sample > crossing; });
    const int bounds[3][2] = {
        {lowest, firstOnLevel - 1}, {firstOnLevel, firstAbove - 1}, {firstAbove, beyond - 1}};
    for (int side = 0; side < 3; ++side) {
        byteBands[side] = {bounds[side][0], bounds[side][1]};
        wordBands[side] = {bounds[side][0], bounds[side][1]};
    }
    byteSides = {byteBands[0], byteBands[2]};
    crossings.forget();
    crossingLevel = crossing;
    boundsLevel = level;
    boundsBits = wav.bitsPerSample;
}

inline CycleReader::Cursor CycleReader::openCursor(int minimum, bool crossingMap)
{
    if (level != boundsLevel || wav.bitsPerSample != boundsBits)
        findSideBounds();
    Cursor cursor;
    cursor.values = wav.cachedValues(cursor.available);
    if (cursor.available == 0)
        cursor.values = nullptr;  // half a 16-bit value may be cached, but no whole one
    cursor.begin = wav.position;
    cursor.side = sideOf(previousSample, crossingLevel);
    if (crossingMap && boundsBits == 8 && cursor.values != nullptr) {
        int bytes = 0;
        int fills = 0;
        const unsigned char* block = wav.cachedBlock(bytes, fills);
        if (!crossings.holds(fills))
            crossings.build(block, bytes, fills, byteSides);
        cursor.blockIndex = static_cast<int>(cursor.values - block);
    }
    cursor.minimum = minimum;
    cursor.longest = oneBitLength > 0 ? oneBitLength + zeroBitLength : INT64_MAX;
    return cursor;
}

template <int width>
void CycleReader::closeCursor(const Cursor& cursor)
{
    wav.position = cursor.begin + static_cast<double>(cursor.taken) * width;
    if (cursor.taken > 0) {
        const unsigned char* last = cursor.values + (cursor.taken - 1) * width;
        previousSample = width == 1 ? wav.levelOf(last[0]) : levelOfWord(last[0], last[1]);
    }
}

inline bool CycleReader::scanCrossings(Cursor& cursor, std::int64_t& count)
{
    // The half cycle ends at the first crossing at least the minimum into
    // it, which the block's crossing map gives; the values before it add to
    // the count. The cursor's first value is decided here, from the side of
    // the sample before it.
    const unsigned char* values = cursor.values;
    const int available = cursor.available;
    const int taken = cursor.taken;
    int from = taken;
    if (count < cursor.minimum)
        from += static_cast<int>(std::min<std::int64_t>(cursor.minimum - count, available - taken));
    int at = available;
    if (from == 0 && isCrossing(cursor.side, sideOfRaw(values[0])))
        at = 0;
    else if (std::max(from, 1) < available)
        at = crossings.next(cursor.blockIndex + std::max(from, 1), cursor.blockIndex + available) -
             cursor.blockIndex;
    count += at - taken;
    cursor.taken = at < available ? at + 1 : available;
    return at < available;
}

template <int width>
inline bool CycleReader::scanCursor(Cursor& cursor, std::int64_t& count)
{
    const unsigned char* values = cursor.values;
    const int available = cursor.available;
    int taken = cursor.taken;
    int side = cursor.side;
    if (count < cursor.minimum && taken < available) {
        // Too early in the half cycle for a crossing to end it: these values
        // only move the side on.
        const int skipped =
            static_cast<int>(std::min<std::int64_t>(cursor.minimum - count, available - taken));
        taken += skipped;
        count += skipped;
        side = sideOfRaw(ValueScan::rawValue<width>(values, taken - 1));
    }
    for (;;) {
        // Every value on the side of the one before it adds to the count; the
        // first that is not either crosses or lies on the level, and from
        // one on the level any value off it crosses.
        int at;
        if constexpr (width == 1)
            at = ValueScan::firstOutside(values, taken, available, byteBands[side + 1]);
        else
            at = ValueScan::firstOutside(values, taken, available, wordBands[side + 1]);
        count += at - taken;
        if (at == available) {
            cursor.taken = available;
            cursor.side = side;
            return false;
        }
        taken = at + 1;
        side = sideOfRaw(ValueScan::rawValue<width>(values, at));
        if (side != 0) {
            cursor.taken = taken;
            cursor.side = side;
            return true;
        }
        ++count;
    }
}

template <int width>
inline std::int64_t CycleReader::nextHalfCycle(bool check, Cursor& cursor)
{
    const int first = cursor.taken;
    std::int64_t count = halfCycleCount;
    double start;
    // Bytes look the end up in the crossing map; a silence, which the scan
    // onwards passes over, needs none.
    if (cursor.values != nullptr &&
        (width == 1 ? scanCrossings(cursor, count) : scanCursor<width>(cursor, count))) {
        if (!(check && count > cursor.longest)) {
            // The sample that showed the crossing is the next half cycle's first.
            halfCycleCount = 1;
            return count;
        }
        start = cursor.begin + static_cast<double>(first) * width;
        closeCursor<width>(cursor);
    } else {
        // The crossing lies beyond the cached values: the scan goes on
        // through the file, and a new cursor starts where it stopped.
        start = cursor.begin + static_cast<double>(first) * width;
        closeCursor<width>(cursor);
        halfCycleCount = count;
        scanOnwards(halfCycleCount, cursor.minimum);  // at the end of the recording the count stays
        count = halfCycleCount;
        cursor = openCursor(cursor.minimum);
        if (!(check && count > cursor.longest)) {
            halfCycleCount = 1;
            return count;
        }
    }
    // Silence or a dropout: let the caller start again where the half cycle
    // began. The count stays, so checked reads keep failing until an
    // unchecked one takes the whole stretch as one half cycle.
    halfCycleCount = count;
    wav.position = start;
    throw Error::badWavLength();
}

void CycleReader::scanOnwards(std::int64_t& count, int minimum)
{
    // The state is in the members and `count` whenever the file is read, so
    // the end of the recording leaves it as far as the scan came.
    for (;;) {
        Cursor cursor = openCursor(minimum, false);
        if (cursor.values != nullptr) {
            const bool ended = boundsBits == 8 ? scanCursor<1>(cursor, count)
                                               : scanCursor<2>(cursor, count);
            if (boundsBits == 8)
                closeCursor<1>(cursor);
            else
                closeCursor<2>(cursor);
            if (ended)
                return;
            continue;
        }
        // A value that is not whole in the cache: one plain step, which
        // loads the block that holds it.
        const int sample = wav.readSample();
        const bool crossing = isCrossing(cursor.side, sideOf(sample, crossingLevel));
        previousSample = sample;
        if (crossing && count >= minimum)
            return;
        ++count;
    }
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
