#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "loadfile/Error.h"
#include "tape/BitReader.h"
#include "tests/support/SyntheticWave.h"
#include "tests/support/TestFiles.h"

namespace {

using SyntheticWave::high;
using SyntheticWave::low;
using SyntheticWave::middle;


class CycleReaderTest : public testing::Test {
protected:
    // Opens the reader on the raw 8-bit mono values, at the first sample.
    void openOn(const std::vector<unsigned char>& values)
    {
        SyntheticWave::write("samples.wav", values);
        reader.open("samples.wav", 0, 0);
        reader.wav.position = WavFile::headerSize;
    }
    // As if a half cycle had just begun at a high sample.
    void insideHighHalfCycle() { insideHighHalfCycle(reader); }
    static void insideHighHalfCycle(CycleReader& cycles)
    {
        cycles.previousSample = 99;
        cycles.halfCycleCount = 1;
    }
    // The usual calibration at 22050 samples a second.
    void calibrated()
    {
        reader.oneBitLength = 14;
        reader.zeroBitLength = 7;
        reader.bitThreshold = 10;
    }

    ScratchFolder folder;
    CycleReader reader;
};

// Half cycles of the given lengths, the first one high, for a reader that is
// one sample into the first (insideHighHalfCycle), ended by one more sample.
std::vector<unsigned char> halfCycles(const std::vector<int>& lengths)
{
    std::vector<unsigned char> values;
    bool isHigh = true;
    bool first = true;
    for (int length : lengths) {
        values.insert(values.end(), static_cast<std::size_t>(length - (first ? 1 : 0)),
                      isHigh ? high : low);
        isHigh = !isHigh;
        first = false;
    }
    values.push_back(isHigh ? high : low);
    return values;
}

TEST_F(CycleReaderTest, CrossingRules)
{
    struct Case {
        int previous;
        std::vector<unsigned char> values;
        std::vector<bool> crossings;
    };
    const Case cases[] = {
        {-100, {middle, high}, {false, true}},  // low, on the level, high
        {-100, {middle, low}, {false, true}},   // low, on the level, low again
        {-100, {high, low}, {true, true}},
        {99, {high, low}, {false, true}},
        {0, {middle, middle, high}, {false, false, true}},
        {0, {low}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previous);
        CycleReader fresh;
        SyntheticWave::write("crossing.wav", c.values);
        fresh.open("crossing.wav", 0, 0);
        fresh.wav.position = WavFile::headerSize;
        fresh.previousSample = c.previous;
        for (bool expected : c.crossings)
            EXPECT_EQ(fresh.crossed(), expected);
        // the last sample, whatever the result
        EXPECT_EQ(fresh.previousSample, fresh.wav.levelOf(c.values.back()));
    }
}

TEST_F(CycleReaderTest, FirstHalfCycleOfAReaderCountsFromZeroThenFromOne)
{
    openOn({middle, middle, high, high, low, low, low, high});
    EXPECT_EQ(reader.halfCycleLength(false), 2);  // two samples on the level before the crossing
    EXPECT_EQ(reader.halfCycleLength(false), 2);
    EXPECT_EQ(reader.halfCycleLength(false), 3);
    EXPECT_EQ(reader.halfCycleCount, 1);
}

TEST_F(CycleReaderTest, CrossingsTooEarlyInAHalfCycleArePassedOver)
{
    // A 0-bit length of 7 makes the shortest half cycle 2 samples.
    openOn({low, high, high, low});
    calibrated();
    insideHighHalfCycle();
    EXPECT_EQ(reader.halfCycleLength(true), 2);  // the low right after the start is passed over
    EXPECT_EQ(reader.halfCycleLength(true), 2);

    // A set minimum wins over the 0-bit length.
    CycleReader strict;
    SyntheticWave::write("strict.wav", {low, high, high, low});
    strict.open("strict.wav", 3, 0);
    strict.wav.position = WavFile::headerSize;
    insideHighHalfCycle(strict);
    EXPECT_EQ(strict.halfCycleLength(false), 4);  // crossings at 1 and 2 passed over
}

TEST_F(CycleReaderTest, OverLongHalfCycleRewindsAndKeepsItsCount)
{
    calibrated();  // longest checked half cycle: 14 + 7 = 21 samples
    openOn(halfCycles({21, 22, 3}));
    insideHighHalfCycle();
    EXPECT_EQ(reader.halfCycleLength(true), 21);

    const double start = reader.wav.position;
    EXPECT_THROW(reader.halfCycleLength(true), Error::badWavLength);
    EXPECT_EQ(reader.wav.position, start);
    EXPECT_EQ(reader.halfCycleCount, 22);
    // Checked reads keep failing on the kept count (this one at once: the
    // sample beyond the stretch makes the stretch's first a crossing). An
    // unchecked read takes the stretch again on top of the count and starts
    // afresh.
    EXPECT_THROW(reader.halfCycleLength(true), Error::badWavLength);
    EXPECT_EQ(reader.wav.position, start);
    EXPECT_EQ(reader.halfCycleLength(false), 22 + 21);
    EXPECT_EQ(reader.halfCycleLength(true), 3);
}

TEST_F(CycleReaderTest, UncheckedReadsNeverThrow)
{
    calibrated();
    openOn(halfCycles({500, 2}));
    insideHighHalfCycle();
    EXPECT_EQ(reader.halfCycleLength(false), 500);
}

// Half cycles that run across the edge of the 200,000-byte read cache are
// measured whole, at 8 and at 16 bits a value.
TEST_F(CycleReaderTest, HalfCyclesAcrossCacheBlocks)
{
    for (int bytesPerValue : {1, 2}) {
        SCOPED_TRACE(bytesPerValue);
        // The value that starts at file offset 200,000 lies 7 values into
        // the low half cycle.
        const int before = (WavFile::blockSize - WavFile::headerSize) / bytesPerValue - 7;
        std::vector<int> halves = {before, 20, 5, 1};  // the last one low: it ends the 5
        const int values = before + 20 + 5 + 1;
        std::vector<unsigned char> bytes =
            SyntheticWave::header(22050, 8 * bytesPerValue, 1, values * bytesPerValue);
        bool isHigh = true;
        for (int length : halves) {
            for (int i = 0; i < length; ++i) {
                if (bytesPerValue == 1) {
                    bytes.push_back(isHigh ? high : low);
                } else {
                    bytes.push_back(isHigh ? 0xFF : 0x00);  // 32767 and -32768
                    bytes.push_back(isHigh ? 0x7F : 0x80);
                }
            }
            isHigh = !isHigh;
        }
        writeFile("blocks.wav", bytes);
        CycleReader wide;
        wide.open("blocks.wav", 0, 0);
        wide.wav.position = WavFile::headerSize;
        wide.previousSample = 99;
        EXPECT_EQ(wide.halfCycleLength(false), before);
        EXPECT_EQ(wide.halfCycleLength(false), 20);
        EXPECT_EQ(wide.halfCycleLength(false), 5);
        EXPECT_EQ(wide.wav.position, WavFile::headerSize + (before + 26) * bytesPerValue);
    }
}

TEST_F(CycleReaderTest, EndOfRecordingKeepsThePartialCount)
{
    openOn({high, high, high});
    insideHighHalfCycle();
    EXPECT_THROW(reader.halfCycleLength(false), Error::endOfFile);
    EXPECT_EQ(reader.halfCycleCount, 4);
    EXPECT_EQ(reader.previousSample, 99);
}

TEST_F(CycleReaderTest, BitThresholdSplitsCycles)
{
    calibrated();  // threshold 10
    openOn(halfCycles({5, 5, 4, 5, 7, 7}));
    insideHighHalfCycle();
    reader.bitRegister = 0;
    EXPECT_EQ(reader.readBits(1), 1);  // exactly the threshold: a 1 bit
    EXPECT_EQ(reader.readBits(1), 2);  // one sample less: a 0 bit
    EXPECT_EQ(reader.readBit(), 1);    // cleared first
}

TEST_F(CycleReaderTest, RegisterKeepsTheLastEightBits)
{
    calibrated();
    // 0, then 1 1 0 1 0 0 1 0 (first bit highest: 0xD2), then eight 1 bits.
    std::vector<int> halves = {3, 4};
    for (char bit : std::string("11010010") + "11111111") {
        halves.push_back(bit == '1' ? 7 : 3);
        halves.push_back(bit == '1' ? 7 : 4);
    }
    openOn(halfCycles(halves));
    insideHighHalfCycle();
    reader.bitRegister = 0x5A;
    EXPECT_EQ(reader.readBits(1), 0xB4);  // shifted, not cleared
    EXPECT_EQ(reader.readByte(), 0xD2);
    for (int i = 0; i < 7; ++i)
        reader.readBits(1);
    EXPECT_NE(reader.bitRegister, 0xFF);
    EXPECT_EQ(reader.readBits(1), 0xFF);
}

TEST_F(CycleReaderTest, RunningAverageKeepsTheLastFifty)
{
    EXPECT_EQ(reader.runningAverage(1), 1.0);
    EXPECT_EQ(reader.runningAverage(2), 1.5);
    EXPECT_EQ(reader.runningAverage(3), 2.0);
    for (int i = 0; i < 50; ++i)
        reader.runningAverage(7);
    EXPECT_EQ(reader.averageCount, 50);
    EXPECT_EQ(reader.runningAverage(57), 8.0);
}

// A reader used before leaves nothing to the next: a second reader of the
// same process measures as the first one of a fresh process does.
TEST_F(CycleReaderTest, EveryReaderStartsMeasuringFromZero)
{
    openOn({high, high, high});
    insideHighHalfCycle();
    for (int value : {30, 40, 50})
        reader.runningAverage(value);
    EXPECT_THROW(reader.halfCycleLength(false), Error::endOfFile);  // a count of 4 left behind

    CycleReader next;
    EXPECT_EQ(next.runningAverage(1), 1.0);
    EXPECT_EQ(next.runningAverage(2), 1.5);
    EXPECT_EQ(next.runningAverage(3), 2.0);
    SyntheticWave::write("next.wav", {middle, high, high, low});
    next.open("next.wav", 0, 0);
    next.wav.position = WavFile::headerSize;
    EXPECT_EQ(next.halfCycleLength(false), 1);
    EXPECT_EQ(next.halfCycleLength(false), 2);
}

// The first reader of a fresh process: the check runs in a process of its
// own that starts this test binary anew, as a program starts.
TEST(CycleReaderFreshProcess, StartsMeasuringFromZero)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScratchFolder scratch;
            CycleReader reader;
            int failed = 0;
            if (reader.runningAverage(1) != 1.0 || reader.runningAverage(2) != 1.5 ||
                reader.runningAverage(3) != 2.0)
                failed = 1;
            for (int i = 0; i < 50; ++i)
                reader.runningAverage(7);
            if (reader.runningAverage(57) != 8.0)
                failed = 2;
            SyntheticWave::write("fresh.wav", {middle, high, high, low});
            reader.open("fresh.wav", 0, 0);
            reader.wav.position = WavFile::headerSize;
            if (reader.halfCycleLength(false) != 1 || reader.halfCycleLength(false) != 2)
                failed = 3;
            std::fprintf(stderr, "failed check %d\n", failed);
            std::exit(failed);
        },
        testing::ExitedWithCode(0), "failed check 0");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
