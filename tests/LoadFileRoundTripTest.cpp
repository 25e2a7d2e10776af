// Write then read: the loads that the writer puts into a markup or binary
// load file are the loads the reader gives back, as far as each form carries
// them (hundredths of seconds in the binary form, no check-sum field there,
// and the first byte of a BASIC end marker only for a reader that asks).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "loadfile/MarbekFile.h"
#include "tests/support/MarbekFileInspector.h"
#include "tests/support/RecordingHooks.h"
#include "tests/support/TestFiles.h"

namespace {

using Bytes = std::vector<unsigned char>;

// 10 PRINT "HI" / 20 GOTO 10, end marker 00 FF.
const Bytes helloProgram = {0x0A, 0x00, 0x74, 0x22, 0x48, 0x49, 0x22, 0x0D,
                            0x14, 0x00, 0x6E, 0x31, 0x30, 0x0D, 0x00, 0xFF};
// 100 PRINT "<LIST token>" / 110 GOTO 100, end marker 00 FF.
const Bytes quotedProgram = {0x64, 0x00, 0x74, 0x22, 0x68, 0x22, 0x0D, 0x6E,
                             0x00, 0x6E, 0x31, 0x30, 0x30, 0x0D, 0x00, 0xFF};

// Deterministic bytes that are never 13 or 0xFF, so no BASIC line or end
// marker can be found in them.
Bytes noisyBytes(size_t count, unsigned seed)
{
    Bytes bytes(count);
    for (auto& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        unsigned char value = static_cast<unsigned char>(seed >> 16);
        byte = (value == 13 || value == 0xFF) ? 0x42 : value;
    }
    return bytes;
}

// A length as the binary form keeps it: seconds and hundredths, rounded down.
double inHundredths(double seconds)
{
    double whole = std::floor(seconds);
    return whole + std::floor((seconds - whole) * 100) / 100.0;
}

class LoadFileRoundTripTest : public testing::Test {
protected:
    void SetUp() override { RecordingHooks::clear(); }

    Load& addLoad(int format, const Bytes& bytes, int byteCount = -1)
    {
        return MarbekFileInspector::addLoad(*writer, format, bytes, byteCount);
    }

    void write(const char* base)
    {
        char name[MarbekFile::textSize];
        std::strcpy(name, base);
        writer->writeOutput(name);
    }

    std::unique_ptr<MarbekFile> read(const char* fileName, bool readEndByte)
    {
        auto reader = std::make_unique<MarbekFile>();
        reader->setReadEndByte(readEndByte);
        char name[MarbekFile::textSize];
        std::strcpy(name, fileName);
        reader->open(name, "r", 0);
        return reader;
    }

    // The bytes a file carries of a load: up to its count rounded up to even.
    static void expectSameData(const Load& written, const Load& read, int load)
    {
        const int end = std::min(written.getByteCount() + written.getByteCount() % 2,
                                 static_cast<int>(Load::dataSize));
        for (int i = 0; i < end; ++i)
            ASSERT_EQ(read.data[i], written.data[i]) << "load " << load << " byte " << i;
        for (int i = end; i < Load::dataSize; ++i)
            ASSERT_EQ(read.data[i], 0) << "load " << load << " byte " << i;
    }

    ScratchFolder scratch;
    std::unique_ptr<MarbekFile> writer = std::make_unique<MarbekFile>();
};

TEST_F(LoadFileRoundTripTest, MarkupFileGivesBackItsLoads)
{
    writer->setFileFormat(2);
    writer->setBasicLoadCount(4);
    writer->setName("Round trip");

    // 1: a BASIC program in an interleaved load, with bytes after it.
    Bytes first = helloProgram;
    first.resize(40, 0);
    first[30] = 0x99;
    Load& basicLoad = addLoad(2, first);
    basicLoad.setHeaderLength(1.5);
    basicLoad.setFooterLength(0.125);
    basicLoad.setGapLength(0.75);
    basicLoad.setCheckSum(0x3C);
    // 2: a listed program, then bytes with long and short zero runs, odd count.
    Bytes second = quotedProgram;
    second.resize(101, 0);
    second[40] = 0x01;  // after 24 zeros, which are left out
    second[72] = 0x02;  // after a line start with 16 zeros, which are written
    second[100] = 0x03;
    addLoad(1, second).setCheckSum(0xC3);
    // 3: a whole area without any line end: no listing, all hex lines.
    addLoad(1, noisyBytes(Load::dataSize, 3));
    // 4: a program whose line lists longer than a reader takes: hex lines.
    Bytes longLine = {0x0A, 0x00};
    longLine.insert(longLine.end(), 1700, 200);
    longLine.insert(longLine.end(), {0x0D, 0x00, 0xFF});
    addLoad(1, longLine).setGapLength(2.125);
    // 5: an interleaved load with its check sum inside (plain in the file).
    Load& interleaved = addLoad(1, noisyBytes(300, 5));
    interleaved.setCheckSum(static_cast<unsigned char>(interleaved.calculateCheckSum()));
    interleaved.convertFormat(3);
    // 6: no bytes at all.
    addLoad(1, {}).setHeaderLength(0.5);

    write("tape");
    const std::deque<Load> written = MarbekFileInspector::loads(*writer);
    ASSERT_EQ(written[4].getFormat(), 1);  // converted on the way
    // Loads 1 and 2 are listed; 3 and 4 could not be and went as hex lines.
    EXPECT_EQ(RecordingHooks::callsOf("appendBasicLine"),
              (std::vector<std::string>{"appendBasicLine 10 PRINT \"HI\"",
                                        "appendBasicLine 20 GOTO 10",
                                        "appendBasicLine 100 PRINT \"|LIST |\"",
                                        "appendBasicLine 110 GOTO 100"}));

    for (bool readEndByte : {false, true}) {
        SCOPED_TRACE(readEndByte ? "reader with endByte" : "reader without endByte");
        auto reader = read("tape.tvx", readEndByte);
        auto& loads = MarbekFileInspector::loads(*reader);
        ASSERT_EQ(loads.size(), written.size());
        EXPECT_STREQ(MarbekFileInspector::name(*reader), "Round trip");
        EXPECT_EQ(reader->getFileFormat(), 2);
        for (size_t i = 0; i < written.size(); ++i) {
            const Load& w = written[i];
            const Load& r = loads[i];
            const int n = static_cast<int>(i) + 1;
            EXPECT_EQ(r.getFormat(), w.getFormat()) << n;
            EXPECT_EQ(r.getLoadNumber(), n);
            EXPECT_EQ(r.getByteCount(), w.getByteCount()) << n;
            EXPECT_EQ(r.getHeaderLength(), w.getHeaderLength()) << n;
            EXPECT_EQ(r.getFooterLength(), w.getFooterLength()) << n;
            EXPECT_EQ(r.getGapLength(), w.getGapLength()) << n;
            EXPECT_EQ(r.getCheckSum(), w.getCheckSum()) << n;
            expectSameData(w, r, n);
        }
    }
}

TEST_F(LoadFileRoundTripTest, BinaryFileGivesBackItsLoads)
{
    writer->setFileFormat(1);
    writer->setName("Binary trip");

    struct Plain {
        Bytes bytes;
        double header, footer, gap;
    };
    const std::vector<Plain> plain = {
        {noisyBytes(5, 1), 1.0, 0.25, 0.0},       // odd count
        {noisyBytes(4, 2), 0.999, 2.37, 0.5},     // lengths cut to hundredths
        {{}, 1.0, 0.25, 0.0000005},               // no bytes; a gap too short to keep
        {noisyBytes(8190, 4), 255.5, 0.01, 3.0},  // the most a plain load can hold
    };
    for (const Plain& p : plain) {
        Load& load = addLoad(1, p.bytes);
        load.setHeaderLength(p.header);
        load.setFooterLength(p.footer);
        load.setGapLength(p.gap);
        load.setCheckSum(static_cast<unsigned char>(load.calculateCheckSum()));
    }
    const std::deque<Load> originals = MarbekFileInspector::loads(*writer);
    // Already interleaved, with an odd count and a BASIC program's bytes
    // (the binary form never lists them).
    addLoad(3, helloProgram, 15).setLoadNumber(42);

    write("tape.bin");
    const std::deque<Load> written = MarbekFileInspector::loads(*writer);

    auto reader = read("tape.bin", false);
    auto& loads = MarbekFileInspector::loads(*reader);
    ASSERT_EQ(loads.size(), written.size());
    EXPECT_STREQ(MarbekFileInspector::name(*reader), "Binary trip");
    EXPECT_EQ(reader->getFileFormat(), 1);
    for (size_t i = 0; i < written.size(); ++i) {
        const Load& w = written[i];
        const Load& r = loads[i];
        const int n = static_cast<int>(i) + 1;
        EXPECT_EQ(r.getFormat(), 3) << n;
        EXPECT_EQ(r.getLoadNumber(), n);
        EXPECT_EQ(r.getByteCount(), w.getByteCount()) << n;
        EXPECT_DOUBLE_EQ(r.getHeaderLength(), inHundredths(w.getHeaderLength())) << n;
        EXPECT_DOUBLE_EQ(r.getFooterLength(), inHundredths(w.getFooterLength())) << n;
        EXPECT_DOUBLE_EQ(r.getGapLength(),
                         w.getGapLength() < 1e-6 ? 0.0 : inHundredths(w.getGapLength()))
            << n;
        expectSameData(w, r, n);
    }

    // The check sum travels inside the data: the plain loads come back whole.
    for (size_t i = 0; i < originals.size(); ++i) {
        Load back = loads[i];
        back.convertFormat(1);
        const Load& original = originals[i];
        ASSERT_EQ(back.getByteCount(), original.getByteCount()) << i;
        EXPECT_EQ(back.getCheckSum(), original.getCheckSum()) << i;
        EXPECT_TRUE(std::equal(original.data, original.data + original.getByteCount(), back.data))
            << i;
    }
}

}  // namespace
