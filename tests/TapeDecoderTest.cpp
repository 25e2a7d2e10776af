#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "loadfile/ByteValues.h"
#include "loadfile/MarbekFile.h"
#include "platform/image/CImage.h"
#include "tape/WavFile.h"
#include "tests/support/DecodedText.h"
#include "tests/support/ReadLoadFile.h"
#include "tests/support/RecordingHooks.h"
#include "tests/support/SyntheticWave.h"
#include "tests/support/TestFiles.h"

namespace {

using SyntheticWave::Signal;

constexpr double sampleTime = 1.0 / 22050;
constexpr int oneBit = 14;  // samples
constexpr int syncSamples = 105;
constexpr int firstLeader = 1000;  // bits: the level window and calibration need 450

unsigned char checkSumOf(const std::vector<unsigned>& data)
{
    unsigned sum = 0xA5;
    for (unsigned value : data)
        sum += value;
    return static_cast<unsigned char>(0xFF - (sum & 0xFF));
}

class TapeDecoderTest : public testing::Test {
protected:
    void SetUp() override
    {
        RecordingHooks::clear();
        file = std::make_unique<MarbekFile>();
        file->setFileFormat(2);
        file->setFormatTwoLimit(1);  // every load format 1 unless a test says otherwise
    }

    int decode(const Signal& signal)
    {
        signal.write("tape.wav");
        return file->decode("tape.wav");
    }
    Load& load(int index) { return *file->getLoad(index); }

    ScratchFolder folder;
    std::unique_ptr<MarbekFile> file;
};

TEST_F(TapeDecoderTest, PlainLoadsKeepTheirBytesAndCheckSums)
{
    struct Case {
        std::vector<unsigned> data;
        std::vector<unsigned> stored;  // data[0 ...] after decoding
    };
    const Case cases[] = {
        {{}, {0, 0}},                               // only the check sum: nothing stored
        {{0x3C}, {0x3C, checkSumOf({0x3C})}},       // the check sum shares the pair
        {{0x01, 0x02}, {0x01, 0x02, 0}},            // the check sum opens a pair of its own
        {{0x10, 0x20, 0x30}, {0x10, 0x20, 0x30, checkSumOf({0x10, 0x20, 0x30}), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.size());
        ASSERT_EQ(decode(Signal().load(c.data, firstLeader).ones(400)), 0);
        ASSERT_EQ(file->getLoadCount(), 1);
        const Load& decoded = load(0);
        EXPECT_EQ(decoded.getLoadNumber(), 1);
        EXPECT_EQ(decoded.getFormat(), 1);
        EXPECT_EQ(decoded.getByteCount(), static_cast<int>(c.data.size()));
        EXPECT_EQ(decoded.getCheckSum(), checkSumOf(c.data));
        EXPECT_EQ(decoded.getReadCheckSum(), checkSumOf(c.data));
        EXPECT_TRUE(decoded.getCheckSumRead());
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ(decoded.data[i], c.stored[i]) << i;
        EXPECT_EQ(decoded.getGapLength(), 0.0);
    }
    // The first header runs from the first sample to the end of the sync.
    EXPECT_DOUBLE_EQ(load(0).getHeaderLength(),
                     (firstLeader * oneBit + syncSamples + 1) * sampleTime);
}

TEST_F(TapeDecoderTest, InterleavedLoadKeepsItsHalves)
{
    file->setFormatTwoLimit(2);  // load 1 is format 2
    const std::vector<unsigned> data = {0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(decode(Signal().load(data, firstLeader).ones(400)), 0);
    const Load& decoded = load(0);
    EXPECT_EQ(decoded.getFormat(), 2);
    EXPECT_EQ(decoded.getByteCount(), 5);
    const unsigned tape[6] = {0x11, 0x22, 0x33, 0x44, 0x55, checkSumOf(data)};
    for (int p = 0; p < 3; ++p) {
        unsigned char x, y;
        interleaveBits(reverseBits(static_cast<unsigned char>(tape[2 * p])),
                       reverseBits(static_cast<unsigned char>(tape[2 * p + 1])), &x, &y);
        EXPECT_EQ(decoded.data[p], x) << p;
        EXPECT_EQ(decoded.data[4096 + p], y) << p;
        EXPECT_EQ(decoded.data[3 + p], y) << p;  // merged behind the first half
    }
    EXPECT_EQ(decoded.calculateCheckSum(), decoded.getCheckSum());
}

TEST_F(TapeDecoderTest, HooksReportEveryByteAndTheEndOfEveryLoad)
{
    const Signal signal =
        Signal().load({0x01, 0x02}, firstLeader).ones(50).load({0x03}, 300).ones(50);
    ASSERT_EQ(decode(signal), 0);
    // The first load's footer runs into the second load's leader and sync.
    const Signal toSecondSync = Signal().load({0x01, 0x02}, firstLeader).ones(50).ones(300).sync();

    // Every report after the first (the recording's header) ends a load or
    // the tape here: the recording is shorter than one block.
    std::vector<std::string> shown;
    std::vector<std::string> loadEnds;
    bool headerReport = true;
    for (const std::string& call : RecordingHooks::calls()) {
        if (call.rfind("show", 0) == 0) {
            shown.push_back(call);
        } else if (call.rfind("updateProgress ", 0) == 0) {
            if (!headerReport) {
                shown.push_back("updateProgress");
                loadEnds.push_back(call);
            }
            headerReport = false;
        }
    }
    const std::vector<std::string> expected = {
        "showLoadNumber 1",
        "showCalculatedChecksum 89", "showByteCount 1",   // 0xFF - 0xA6
        "showCalculatedChecksum 87", "showByteCount 2",   // 0xFF - 0xA8
        "showCalculatedChecksum 87", "showByteCount 2",   // the check sum byte
        "showReadChecksum 87",
        "updateProgress",
        "showLoadNumber 2",
        "showCalculatedChecksum 87", "showByteCount 1",
        "showCalculatedChecksum 87", "showByteCount 1",
        "showReadChecksum 87",
        "updateProgress",
        "updateProgress",  // the end of the tape
    };
    EXPECT_EQ(shown, expected);

    // Each report gives the place the reading has reached, counted from the
    // file's first byte, and the recording's length: the first just after
    // the second load's sync, the second at the end of the recording, the
    // last past it.
    ASSERT_EQ(loadEnds.size(), 3u);
    const double duration = static_cast<double>(signal.samples.size()) * sampleTime;
    double position[3] = {};
    for (int i = 0; i < 3; ++i) {
        double reportedDuration = 0;
        ASSERT_EQ(std::sscanf(loadEnds[i].c_str(), "updateProgress %lf %lf", &position[i],
                              &reportedDuration), 2)
            << loadEnds[i];
        EXPECT_NEAR(reportedDuration, duration, 1e-5);
    }
    const double header = WavFile::headerSize * sampleTime;
    EXPECT_NEAR(position[0], header + static_cast<double>(toSecondSync.samples.size()) * sampleTime,
                2 * sampleTime);
    EXPECT_NEAR(position[1], header + duration, 3 * sampleTime);
    EXPECT_GE(position[2], header + duration);
}

// However the recording ends after its last load (silence, the start of a
// leader that never gets to its sync), the last report is its full length.
TEST_F(TapeDecoderTest, ProgressEndsAtTheFullLengthOfTheRecording)
{
    const Signal load = Signal().load({0x01, 0x02}, firstLeader);
    const Signal endings[] = {Signal(load).ones(50).silence(20000),
                              Signal(load).ones(50).silence(500).ones(400)};
    for (const Signal& signal : endings) {
        RecordingHooks::clear();
        ASSERT_EQ(decode(signal), 0);
        ASSERT_EQ(file->getLoadCount(), 1);
        const std::vector<std::string> reports = RecordingHooks::callsOf("updateProgress");
        ASSERT_FALSE(reports.empty());
        double position = 0;
        double duration = 0;
        ASSERT_EQ(
            std::sscanf(reports.back().c_str(), "updateProgress %lf %lf", &position, &duration), 2);
        EXPECT_NEAR(duration, static_cast<double>(signal.samples.size()) * sampleTime, 1e-5);
        EXPECT_GE(position, duration);
    }
}

TEST_F(TapeDecoderTest, LoadsBackToBackShareTheToneBetweenThem)
{
    const int footer = 60, leader = 300;
    ASSERT_EQ(decode(Signal()
                         .load({0x01, 0x02}, firstLeader)
                         .ones(footer)
                         .load({0x03}, leader)
                         .ones(50)),
              0);
    ASSERT_EQ(file->getLoadCount(), 2);
    // From the end marker: the filler and its stop bit, the footer, the next
    // leader and its sync, split in two.
    const double tone = ((9 + footer + leader) * oneBit + syncSamples + 1) * sampleTime;
    EXPECT_DOUBLE_EQ(load(0).getFooterLength(), tone / 2);
    EXPECT_DOUBLE_EQ(load(1).getHeaderLength(), tone / 2);
    EXPECT_EQ(load(0).getGapLength(), 0.0);
    EXPECT_EQ(load(1).getByteCount(), 1);
    EXPECT_EQ(load(1).data[0], 0x03);
    EXPECT_EQ(load(1).getLoadNumber(), 2);
}

TEST_F(TapeDecoderTest, SilenceBetweenLoadsIsTheGap)
{
    const int footer = 60, silence = 4410, leader = 300;
    ASSERT_EQ(decode(Signal()
                         .load({0x01, 0x02}, firstLeader)
                         .ones(footer)
                         .silence(silence)
                         .load({0x03}, leader)
                         .ones(50)),
              0);
    ASSERT_EQ(file->getLoadCount(), 2);
    // The footer ends where its last half cycle runs into the silence, and the
    // gap from there to the first crossing of the next leader.
    EXPECT_NEAR(load(0).getFooterLength(), (9 + footer) * oneBit * sampleTime, oneBit * sampleTime);
    EXPECT_NEAR(load(0).getGapLength(), silence * sampleTime, oneBit * sampleTime);
    EXPECT_GE(load(0).getGapLength(), silence * sampleTime);
    // The next header is its own leader and sync.
    EXPECT_NEAR(load(1).getHeaderLength(), (leader * oneBit + syncSamples) * sampleTime,
                2 * sampleTime);
    EXPECT_EQ(load(1).data[0], 0x03);
}

// Where each load lies on the tape: from the start of its leader to the end
// of its footer, in seconds from the first sample, whether a silence or a
// shared tone lies between the loads.
TEST_F(TapeDecoderTest, LoadsKnowWhereTheyLieOnTheTape)
{
    const int footer = 60;
    Signal signal;
    std::vector<std::pair<double, double>> stretches;  // leader start, footer end
    auto here = [&] { return static_cast<double>(signal.samples.size()) * sampleTime; };
    auto addLoad = [&](const std::vector<unsigned>& data, int leader) {
        const double start = here();
        signal.load(data, leader).ones(footer);
        stretches.emplace_back(start, here());
    };
    addLoad({0x01, 0x02, 0x03}, firstLeader);
    signal.silence(22050);  // a second of silence
    addLoad(std::vector<unsigned>(200, 0x5A), 300);
    signal.silence(2205);
    addLoad({0x07}, 300);
    // The last load's footer runs straight into a fourth load's leader.
    const double sharedToneStart = here();
    signal.load({0x08, 0x09}, 300).ones(footer);
    const double fourthEnd = here();  // the end of the recording
    ASSERT_EQ(decode(signal), 0);
    ASSERT_EQ(file->getLoadCount(), 4);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("load " + std::to_string(i + 1));
        EXPECT_NEAR(load(i).getTapeStart(), stretches[static_cast<std::size_t>(i)].first, 0.05);
        EXPECT_LT(load(i).getTapeStart(), load(i).getTapeEnd());
    }
    EXPECT_NEAR(load(0).getTapeEnd(), stretches[0].second, 0.05);
    EXPECT_NEAR(load(1).getTapeEnd(), stretches[1].second, 0.05);
    // A shared tone, from the third load's footer to the end of the fourth
    // load's sync, is split in the middle.
    const double toneBegin = sharedToneStart - footer * oneBit * sampleTime;
    const double toneEnd = sharedToneStart + (300 * oneBit + syncSamples) * sampleTime;
    EXPECT_NEAR(load(2).getTapeEnd(), (toneBegin + toneEnd) / 2, 0.05);
    EXPECT_DOUBLE_EQ(load(3).getTapeStart(), load(2).getTapeEnd());
    EXPECT_NEAR(load(3).getTapeEnd(), fourthEnd, 0.05);
}

TEST_F(TapeDecoderTest, GapSearchWaitsForSeventeenOnesAfterTheLastZero)
{
    // After the footer a stray 0 and a byte that is not the sync; then nine 1
    // bits, a 0 that restarts the count, and the next leader.
    ASSERT_EQ(decode(Signal()
                         .load({0x01}, firstLeader)
                         .ones(50)
                         .bit(0).byte(0x00)
                         .ones(9).bit(0)
                         .load({0x07}, 300)
                         .ones(50)),
              0);
    ASSERT_EQ(file->getLoadCount(), 2);
    // The search ends 17 ones after that 0, and the next header counts from
    // the last read before the register filled: 7 ones after the 0.
    EXPECT_NEAR(load(0).getGapLength(), (9 * oneBit + 7 + 7 * oneBit) * sampleTime,
                1.5 * sampleTime);
    EXPECT_NEAR(load(1).getHeaderLength(), ((300 - 7) * oneBit + syncSamples) * sampleTime,
                1.5 * sampleTime);
    EXPECT_EQ(load(1).data[0], 0x07);
}

TEST_F(TapeDecoderTest, RecordingEndingEarlyKeepsWhatWasRead)
{
    struct Case {
        const char* name;
        Signal signal;
        int byteCount;
        std::vector<unsigned> stored;
        bool checkSumRead;
    };
    Signal start = Signal().ones(firstLeader).sync();
    const Case cases[] = {
        // The third byte lacks its stop bit: it is read but not counted.
        {"inside a byte", Signal(start).framed(1).framed(2).bit(0).byte(3), 2, {1, 2}, false},
        // The third byte opens a pair whose second never comes: counted, not stored.
        {"after a pair's first byte",
         Signal(start).framed(1).framed(2).framed(3).bit(0).run(SyntheticWave::low, 3), 3,
         {1, 2, 0}, false},
        // Data bytes whose sum gives the check sum 0, and no check-sum byte.
        {"before the check sum", Signal(start).framed(0x2D).framed(0x2D).bit(0).ones(4), 2,
         {0x2D, 0x2D}, false},
        {"in the footer", Signal().load({1, 2}, firstLeader).ones(30), 2, {1, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(decode(c.signal), 0);
        ASSERT_EQ(file->getLoadCount(), 1);
        EXPECT_EQ(load(0).getByteCount(), c.byteCount);
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ(load(0).data[i], c.stored[i]) << i;
        EXPECT_EQ(load(0).getGapLength(), 0.0);
        EXPECT_EQ(load(0).getCheckSumRead(), c.checkSumRead);
        if (!c.checkSumRead) {
            EXPECT_EQ(load(0).getReadCheckSum(), 0);
        }
    }
    // The recording ending in the footer: the footer runs to the end.
    EXPECT_NEAR(load(0).getFooterLength(), (9 + 30) * oneBit * sampleTime, 2 * sampleTime);
    EXPECT_EQ(load(0).getReadCheckSum(), checkSumOf({1, 2}));
}

TEST_F(TapeDecoderTest, NoStartBitAfterTheSyncGivesAnEmptyLoad)
{
    ASSERT_EQ(decode(Signal().ones(firstLeader).sync().load({0x07}, 200).ones(50)), 0);
    ASSERT_EQ(file->getLoadCount(), 2);
    EXPECT_EQ(load(0).getByteCount(), 0);
    EXPECT_EQ(load(0).getCheckSum(), 0x5A);
    EXPECT_EQ(load(0).getReadCheckSum(), 0);
    EXPECT_FALSE(load(0).getCheckSumRead());
    EXPECT_EQ(load(1).data[0], 0x07);
    EXPECT_TRUE(load(1).getCheckSumRead());
}

// A stop bit of 0 ends the load it is in, or, after a footer, the load
// whose sync it closes; the run goes on.
TEST_F(TapeDecoderTest, BadStopBitEndsOnlyItsLoad)
{
    struct Case {
        const char* name;
        Signal signal;
        int loads;
        int damagedIndex;
        int byteCount;
        std::size_t placeSamples;  // where the stop bit ends
    };
    const Signal inAByte = Signal().ones(firstLeader).sync().framed(1).bit(0).byte(5).bit(0);
    const Signal inASync = Signal().load({1}, firstLeader).ones(40).bit(0).byte(0xA5).bit(0);
    const Case cases[] = {
        {"in a data byte", Signal(inAByte).ones(100), 1, 0, 1, inAByte.samples.size()},
        {"in the sync after a footer", Signal(inASync).ones(100), 2, 1, 0, inASync.samples.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(decode(c.signal), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(file->getLoadCount(), c.loads);
        const Load& damaged = load(c.damagedIndex);
        EXPECT_EQ(damaged.getDamage(), Load::Damage::badStopBit);
        EXPECT_EQ(damaged.getByteCount(), c.byteCount);
        EXPECT_FALSE(damaged.getCheckSumRead());
        EXPECT_NEAR(damaged.getDamagePlace(), static_cast<double>(c.placeSamples) * sampleTime,
                    oneBit * sampleTime);
        if (c.damagedIndex > 0) {
            EXPECT_FALSE(load(0).isDamaged());
        }
    }
}

// Binary load files keep every load in format 3: the check sum is the last
// counted byte, behind it the filler when the tape bytes are odd; that is the
// layout the plain load converts to.
TEST_F(TapeDecoderTest, FormatThreeLoadsHoldTheirCheckSum)
{
    const std::vector<std::vector<unsigned>> datas = {{}, {0x01}, {0x01, 0x02}, {0x10, 0x20, 0x30}};
    for (const auto& data : datas) {
        SCOPED_TRACE(data.size());
        file->setFileFormat(2);
        ASSERT_EQ(decode(Signal().load(data, firstLeader).ones(50)), 0);
        Load expected = load(0);
        expected.convertFormat(3);

        file->setFileFormat(1);
        ASSERT_EQ(decode(Signal().load(data, firstLeader).ones(50)), 0);
        const Load& decoded = load(0);
        EXPECT_EQ(decoded.getFormat(), 3);
        EXPECT_EQ(decoded.getByteCount(), static_cast<int>(data.size()) + 1);
        const int half = (decoded.getByteCount() + 1) / 2;
        for (int i = 0; i < 2 * half; ++i)
            EXPECT_EQ(decoded.data[i], expected.data[i]) << i;
        EXPECT_EQ(decoded.getReadCheckSum(), checkSumOf(data));
    }

    // Ended early: the computed check sum completes the layout.
    ASSERT_EQ(decode(Signal().ones(firstLeader).sync().framed(1).framed(2).framed(3).bit(0).run(
                  SyntheticWave::low, 3)),
              0);
    Load plain;
    plain.setFormat(1);
    plain.setByteCount(3);
    plain.data[0] = 1;
    plain.data[1] = 2;
    plain.data[2] = 3;
    plain.setCheckSum(checkSumOf({1, 2, 3}));
    plain.convertFormat(3);
    EXPECT_EQ(load(0).getByteCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(load(0).data[i], plain.data[i]) << i;
}

// The data area holds 8192 bytes (8191 and the check sum in format 3); a
// longer load ends where the area is full, marked as damaged, and never
// writes beyond it; the next load is read as usual.
TEST_F(TapeDecoderTest, LoadsLongerThanTheDataAreaEndWhereTheAreaIsFull)
{
    auto dataOf = [](int count) {
        std::vector<unsigned> data(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            data[static_cast<std::size_t>(i)] = static_cast<unsigned>(i * 7 + 3) & 0xFF;
        return data;
    };
    auto longLoad = [&](int count) {
        return Signal().load(dataOf(count), firstLeader).ones(50).silence(2000).load({0x42}).ones(50);
    };
    struct Case {
        int fileFormat, formatTwoLimit, longest;
    };
    for (const Case& c : {Case{2, 1, 8192}, Case{2, 2, 8192}, Case{1, 2, 8191}}) {
        SCOPED_TRACE(c.longest);
        file->setFileFormat(c.fileFormat);
        file->setFormatTwoLimit(c.formatTwoLimit);
        ASSERT_EQ(decode(longLoad(c.longest)), 0);
        EXPECT_EQ(load(0).getCheckSum(), load(0).getReadCheckSum());
        EXPECT_FALSE(load(0).isDamaged());
        EXPECT_EQ(load(0).getByteCount(), 8192);  // format 3 counts its check sum
        if (load(0).getFormat() == 1) {
            EXPECT_EQ(load(0).data[8191], (8191 * 7 + 3) & 0xFF);
        }
        ASSERT_EQ(decode(longLoad(c.longest + 1)), 0);
        ASSERT_EQ(file->getLoadCount(), 2);
        EXPECT_EQ(load(0).getDamage(), Load::Damage::tooLong);
        EXPECT_EQ(load(0).getByteCount(), 8192);
        if (load(0).getFormat() == 1) {
            EXPECT_EQ(load(0).data[8191], (8191 * 7 + 3) & 0xFF);
        }
        // Where the byte that did not fit ends.
        Signal upToIt = Signal().ones(firstLeader).sync();
        for (unsigned value : dataOf(c.longest + 1))
            upToIt.framed(value);
        EXPECT_NEAR(load(0).getDamagePlace(), static_cast<double>(upToIt.samples.size()) * sampleTime,
                    oneBit * sampleTime);
        EXPECT_FALSE(load(1).isDamaged());
        EXPECT_EQ(load(1).getLoadNumber(), 2);
        EXPECT_EQ(load(1).getReadCheckSum(), checkSumOf({0x42}));
    }
}

// A wave file's data runs to 4 GiB, so positions and half-cycle counts pass
// what 32 bits hold. A sparse file keeps the test small on disk: its hole is
// 2^31 bytes of 16-bit silence (value 0, level 0) between two loads, 2^30
// samples that must be read as one gap.
TEST_F(TapeDecoderTest, SilencePastTwoGibibytesIsOneGap)
{
    auto sixteenBit = [](const Signal& signal) {
        std::vector<unsigned char> bytes;
        for (unsigned char value : signal.samples) {
            const int word = value == SyntheticWave::low    ? -32768
                             : value == SyntheticWave::high ? 32767
                                                            : 0;
            bytes.push_back(static_cast<unsigned char>(word & 0xFF));
            bytes.push_back(static_cast<unsigned char>(word >> 8 & 0xFF));
        }
        return bytes;
    };
    const int footer = 60, leader = 300;
    const std::vector<unsigned char> before =
        sixteenBit(Signal().load({0x01, 0x02}, firstLeader).ones(footer));
    const std::vector<unsigned char> after = sixteenBit(Signal().load({0x03}, leader).ones(50));
    constexpr std::int64_t silence = std::int64_t{1} << 31;  // bytes
    const std::int64_t dataLength =
        static_cast<std::int64_t>(before.size() + after.size()) + silence;
    {
        std::ofstream out("long.wav", std::ios::binary);
        const std::vector<unsigned char> head =
            SyntheticWave::header(22050, 16, 1, static_cast<std::size_t>(dataLength));
        out.write(reinterpret_cast<const char*>(head.data()), 44);
        out.write(reinterpret_cast<const char*>(before.data()),
                  static_cast<std::streamsize>(before.size()));
        out.seekp(silence, std::ios::cur);  // the hole reads as zero bytes
        out.write(reinterpret_cast<const char*>(after.data()),
                  static_cast<std::streamsize>(after.size()));
        ASSERT_TRUE(out.good());
    }

    ASSERT_EQ(file->decode("long.wav"), 0);
    ASSERT_EQ(file->getLoadCount(), 2);
    constexpr double sampleTime16 = 2.0 / 44100;  // 2 bytes a sample, 44100 bytes a second
    EXPECT_EQ(load(0).data[0], 0x01);
    EXPECT_EQ(load(0).data[1], 0x02);
    EXPECT_NEAR(load(0).getFooterLength(), (9 + footer) * oneBit * sampleTime16,
                oneBit * sampleTime16);
    EXPECT_NEAR(load(0).getGapLength(), static_cast<double>(silence) / 44100,
                oneBit * sampleTime16);
    EXPECT_NEAR(load(1).getHeaderLength(), (leader * oneBit + syncSamples) * sampleTime16,
                2 * sampleTime16);
    EXPECT_EQ(load(1).getByteCount(), 1);
    EXPECT_EQ(load(1).data[0], 0x03);
    EXPECT_EQ(load(1).getCheckSum(), load(1).getReadCheckSum());
    std::filesystem::remove("long.wav");
}

// Every decoding starts from the state of a fresh process, whatever the one
// before it left behind (its last sample, a half cycle it was counting, the
// running average of its calibration): recordings decoded one after the
// other give the loads each gives decoded alone, lengths to the last bit.
TEST(TapeDecoderSequence, EveryDecodingStartsAfresh)
{
    ScratchFolder folder;
    // A recording as Sondrel writes it from the load file's text.
    auto record = [](const std::string& loadFile, const std::string& name, int rate, int bits,
                     int channels, double headerLength) {
        auto file = std::make_unique<MarbekFile>();
        file->setHeaderLengthOverride(headerLength);
        readLoadFile(*file, loadFile);
        file->writeWav(name.c_str(), rate, bits, channels);
    };
    // Every value of every load, as one text.
    auto decoded = [](const std::string& name) {
        auto file = std::make_unique<MarbekFile>();
        file->setFileFormat(2);
        EXPECT_EQ(file->decode(name.c_str()), 0) << name;
        return decodedText(*file);
    };

    const std::string hello = readFile(std::filesystem::path(TAVRO_EXAMPLES) / "hello.tvx");
    // Two loads whose HEADER elements give leaders of 3 s; converted with a
    // header length of 0.29 s, the leader is barely long enough to calibrate on.
    std::string headers = "<TAVRO format=2 loadCount=2 fileLength=100>\n";
    for (int number : {1, 2})
        headers += "<LOAD format=1 loadNumber=" + std::to_string(number) +
                   " headerLength=1.000000 footerLength=0.250000 checkSum=0x09>"
                   "<HEADER headerLength=3.000000></HEADER><DATA length=16>"
                   "<HEX address=0000>54 41 56 52 4f 20 44 41 54 41 20 42 4c 4f 43 4b "
                   "<CHAR>TAVRO DATA BLOCK</CHAR></HEX></DATA></LOAD>\n";
    headers += "</TAVRO>";
    record(hello, "hello.wav", 22050, 8, 1, -1);
    record(headers, "short-leader.wav", 22050, 8, 1, 0.29);
    record(hello, "hello-stereo.wav", 22050, 8, 2, -1);
    record(hello, "hello-16.wav", 44100, 16, 2, -1);
    record(headers, "short-leader-16.wav", 44100, 16, 1, 0.29);
    // One that ends in a high half cycle thousands of samples long.
    Signal().load({0x5A}, firstLeader).ones(200).run(SyntheticWave::high, 5000).write("held.wav");

    const char* recordings[] = {"hello.wav",    "short-leader.wav",    "hello-stereo.wav",
                                "hello-16.wav", "short-leader-16.wav", "held.wav"};
    std::map<std::string, std::string> alone;
    for (const char* name : recordings)
        alone[name] = decoded(name);
    for (const char* name : recordings) {
        const std::string& text = alone[name];
        const int loads = name == std::string("held.wav") ? 1 : 2;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), loads) << name;
    }
    const std::pair<const char*, const char*> pairs[] = {
        {"hello.wav", "short-leader.wav"},        {"short-leader.wav", "hello.wav"},
        {"held.wav", "short-leader.wav"},         {"hello-16.wav", "short-leader.wav"},
        {"hello-stereo.wav", "short-leader-16.wav"}, {"held.wav", "hello-16.wav"},
        {"short-leader-16.wav", "hello-stereo.wav"}, {"hello.wav", "held.wav"},
    };
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(first) + " then " + second);
        EXPECT_EQ(decoded(first), alone[first]);
        EXPECT_EQ(decoded(second), alone[second]);
    }
}

class ScreenRenderTest : public TapeDecoderTest {
protected:
    void SetUp() override
    {
        TapeDecoderTest::SetUp();
        file->setFormatTwoLimit(2);
        file->setRenderScreens(1);
    }
    std::string render(int loadNumber, int pairIndex, unsigned char byte)
    {
        testing::internal::CaptureStdout();
        file->renderScreenByte(loadNumber, pairIndex, byte, column, row, picture);
        return testing::internal::GetCapturedStdout();
    }

    CImage picture{160, 90, 1, 1};
    int column = 0;
    int row = 0;
};

TEST_F(ScreenRenderTest, DrawsEightPixelsAByteInMaskOrder)
{
    file->setBitmapFileName("screen.bmp");
    EXPECT_EQ(render(1, 0, 0x80), "\xDB       ");
    EXPECT_EQ(picture.GetPixel(0, 0), 0);
    EXPECT_EQ(picture.GetPixel(1, 0), 1);
    EXPECT_EQ(column, 8);
    EXPECT_EQ(render(1, 1, 0x01), "       \xDB");  // the last mask
    EXPECT_EQ(render(1, 2, 0x20), " \xDB      ");  // the second mask
    EXPECT_EQ(picture.GetPixel(15, 0), 0);
    EXPECT_EQ(picture.GetPixel(17, 0), 0);
    for (int pair = 3; pair < 20; ++pair)
        render(1, pair, 0);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 1);

    row = 89;
    EXPECT_EQ(render(1, 1799, 0xFF), std::string(8, '\xDB'));
    EXPECT_EQ(picture.GetPixel(7, 89), 0);
}

TEST_F(ScreenRenderTest, DrawsOnlyTheScreenOfEarlyLoadsWhenAskedTo)
{
    EXPECT_EQ(render(1, 1800, 0xFF), "");  // beyond the screen
    EXPECT_EQ(render(2, 0, 0xFF), "");     // load 2 is not below the limit
    EXPECT_EQ(render(1, 0, 0xFF), std::string(8, '\xDB'));
    EXPECT_EQ(picture.GetPixel(0, 0), 1);  // no bitmap name: no pixels
    file->setRenderScreens(0);
    EXPECT_EQ(render(1, 1, 0xFF), "");
}

}  // namespace
