#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loadfile/ByteValues.h"
#include "loadfile/Error.h"
#include "tape/BitReader.h"
#include "tests/support/SyntheticWave.h"
#include "tests/support/TestFiles.h"

namespace {

using SyntheticWave::high;
using SyntheticWave::low;



// A tone of alternating high and low half cycles, their lengths taken in turn
// from the pattern: the level window's quarter second and 400 half cycles.
std::vector<unsigned char> tone(const std::vector<int>& pattern, int rate = 22050)
{
    std::vector<unsigned char> values;
    std::size_t i = 0;
    auto halfCycle = [&] {
        values.insert(values.end(), static_cast<std::size_t>(pattern[i % pattern.size()]),
                      i % 2 == 0 ? high : low);
        ++i;
    };
    while (values.size() < static_cast<std::size_t>(rate / 4))
        halfCycle();
    for (int more = 0; more < 400; ++more)
        halfCycle();
    return values;
}

std::vector<unsigned char> twoChannels(const std::vector<unsigned char>& mono)
{
    std::vector<unsigned char> values;
    for (unsigned char value : mono) {
        values.push_back(value);
        values.push_back(value);
    }
    return values;
}

class BitReaderTest : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(BitReaderTest, CalibrationLengthsFromTheLeaderTone)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> values;
        int rate;
        int channels;
        int one, zero, threshold;
    };
    std::vector<int> eightsInFifty(50, 7);  // average 7.26
    for (int i = 0; i < 13; ++i)
        eightsInFifty[static_cast<std::size_t>(i * 3)] = 8;
    const Case cases[] = {
        {"22050 Hz", tone({7}), 22050, 1, 14, 7, 10},
        {"average 6.5", tone({6, 7}), 22050, 1, 13, 7, 10},
        {"average 7.26", tone(eightsInFifty), 22050, 1, 15, 7, 11},
        {"44100 Hz", tone({14}, 44100), 44100, 1, 28, 14, 21},
        {"two channels", twoChannels(tone({7})), 22050, 2, 28, 14, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticWave::write("leader.wav", c.values, c.rate, c.channels);
        BitReader reader;
        reader.CycleReader::open("leader.wav", 0, 0);
        EXPECT_THROW(reader.calibrate(), Error::endOfFile);  // no sync follows
        EXPECT_EQ(reader.oneBitLength, c.one);
        EXPECT_EQ(reader.zeroBitLength, c.zero);
        EXPECT_EQ(reader.bitThreshold, c.threshold);
    }
}

TEST_F(BitReaderTest, LevelIsAFractionOfTheWindowMean)
{
    // Every value at +50 (8-bit 192): every second one summed, 2757 of them,
    // divided by 11025 gives 12.5, and the level is its floor.
    std::vector<unsigned char> values(6000, 192);
    SyntheticWave::write("flat.wav", values);
    BitReader reader;
    reader.CycleReader::open("flat.wav", 0, 0);
    EXPECT_THROW(reader.calibrate(), Error::endOfFile);  // a constant has no crossing
    EXPECT_EQ(reader.level, 12.0);
}

TEST_F(BitReaderTest, VerboseCalibrationPrintsTheLengths)
{
    SyntheticWave::Signal().ones(1000).sync().framed(0).write("leader.wav");
    BitReader reader;
    testing::internal::CaptureStdout();
    reader.open("leader.wav", 0, 2);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("oneBitLength = 14\nzeroBitLength = 7\n"), std::string::npos) << printed;
}

TEST_F(BitReaderTest, SteadyRunRestartsOnlyAtADifferenceOfThree)
{
    // The level window holds a constant, so the half cycles measured after it
    // are exactly these: 99 of 7, one outlier, 50 of 7. An outlier of 10
    // differs from the average that includes it by 2.94 and completes the run
    // of 100; one of 11 differs by 3.92 and restarts it, and the recording
    // ends before a new run is complete.
    for (int outlier : {10, 11}) {
        SCOPED_TRACE(outlier);
        std::vector<unsigned char> values(5514, low);  // the window: level -26
        std::vector<int> halves(99, 7);
        halves.push_back(outlier);
        halves.insert(halves.end(), 50, 7);
        bool isHigh = true;
        for (int length : halves) {
            values.insert(values.end(), static_cast<std::size_t>(length), isHigh ? high : low);
            isHigh = !isHigh;
        }
        SyntheticWave::write("outlier.wav", values);
        BitReader reader;
        reader.CycleReader::open("outlier.wav", 0, 0);
        EXPECT_THROW(reader.calibrate(), Error::endOfFile);
        EXPECT_EQ(reader.level, -26.0);
        EXPECT_EQ(reader.oneBitLength, outlier == 10 ? 14 : 0);
    }
}

TEST_F(BitReaderTest, SyncNeedsItsStopBit)
{
    // 0xA5 followed by 0 behind no leader tone (four one bits after a byte)
    // is passed over; the reader stands after the next sync, at the start
    // bit of the byte 0x3C.
    SyntheticWave::Signal()
        .ones(1000)
        .framed(0x12)
        .ones(3)
        .bit(0).byte(0xA5).bit(0)
        .ones(20)
        .sync()
        .framed(0x3C)
        .ones(20)
        .write("sync.wav");
    BitReader reader;
    reader.open("sync.wav", 0, 0);
    EXPECT_FALSE(reader.syncStopBitBad);
    EXPECT_EQ(reader.readBit(), 0);
    EXPECT_EQ(reader.readByte(), reverseBits(0x3C));
    EXPECT_EQ(reader.readBit(), 1);
}

TEST_F(BitReaderTest, SyncWithABadStopBitBehindALeaderIsALoadsSync)
{
    // Behind a leader tone the same 0xA5 and 0 end the search: a load whose
    // sync is damaged. The reader stands just after that 0.
    SyntheticWave::Signal()
        .ones(1000)
        .bit(0).byte(0xA5).bit(0)
        .framed(0x3C)
        .ones(20)
        .write("sync.wav");
    BitReader reader;
    reader.open("sync.wav", 0, 0);
    EXPECT_TRUE(reader.syncStopBitBad);
    EXPECT_EQ(reader.readBit(), 0);
    EXPECT_EQ(reader.readByte(), reverseBits(0x3C));
    EXPECT_THROW(reader.synchronize(), Error::endOfFile);  // nothing more
}

TEST_F(BitReaderTest, RecordingEndingBeforeTheFirstSyncEndsTheProcess)
{
    struct Case {
        const char* name;
        SyntheticWave::Signal signal;
    };
    const Case cases[] = {
        {"empty", SyntheticWave::Signal()},
        {"silent", SyntheticWave::Signal().silence(30000)},
        {"too short for calibration", SyntheticWave::Signal().ones(60)},
        {"leader without sync", SyntheticWave::Signal().ones(2000)},
        {"sync without stop bit", SyntheticWave::Signal().ones(1000).bit(0).byte(0xA5).bit(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.signal.write("short.wav");
        EXPECT_EXIT(
            {
                BitReader reader;
                reader.open("short.wav", 0, 0);
            },
            testing::ExitedWithCode(1),
            "^Unexpected end of \\.wav file, unable to synchronize!\n$");
    }
}

}  // namespace
