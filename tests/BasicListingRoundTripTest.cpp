// A load file that the desktop program writes must give back the bytes it
// was written from, through the command-line program's reader, which makes
// tapes of it and ends every program with 00 FF, and through the desktop
// program's, which takes that first byte from the BASIC tag. A load is
// listed as BASIC lines only when its listing reads back to exactly its
// bytes; any other load goes whole as hex lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "loadfile/MarbekFile.h"
#include "tests/support/MarbekFileInspector.h"
#include "tests/support/RecordingHooks.h"
#include "tests/support/TestFiles.h"

namespace {

using Bytes = std::vector<unsigned char>;

class BasicListingRoundTrip : public testing::Test {
protected:
    void SetUp() override { RecordingHooks::clear(); }

    // The desktop program's writer settings, with the given Basic Load Count.
    static std::unique_ptr<MarbekFile> desktopWriter(int basicLoadCount)
    {
        auto writer = std::make_unique<MarbekFile>();
        writer->setFileFormat(2);
        writer->setFormatTwoLimit(2);
        writer->setVerbosity(0);
        writer->setName("");
        writer->setBasicLoadCount(basicLoadCount);
        return writer;
    }

    static std::string write(MarbekFile& writer)
    {
        char name[] = "tape";
        writer.writeOutput(name);
        return readFile("tape.tvx");
    }

    static std::unique_ptr<MarbekFile> readBack(bool readEndByte)
    {
        auto reader = std::make_unique<MarbekFile>();
        reader->setReadEndByte(readEndByte);
        char name[] = "tape.tvx";
        reader->open(name, "r", 0);
        return reader;
    }

    // Both readers give back every load of the writer.
    static void expectEveryReaderGivesBack(MarbekFile& writer)
    {
        for (bool readEndByte : {false, true}) {
            SCOPED_TRACE(readEndByte ? "desktop reader" : "command-line reader");
            const std::unique_ptr<MarbekFile> reader = readBack(readEndByte);
            expectSameLoads(MarbekFileInspector::loads(writer), MarbekFileInspector::loads(*reader));
        }
    }

    // Every load comes back with its format, its count and the bytes of its
    // count (rounded up to even, as the file carries them).
    static void expectSameLoads(const std::deque<Load>& written, const std::deque<Load>& read)
    {
        ASSERT_EQ(read.size(), written.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE("load " + std::to_string(i + 1));
            const Load& w = written[i];
            const Load& r = read[i];
            EXPECT_EQ(r.getFormat(), w.getFormat());
            ASSERT_EQ(r.getByteCount(), w.getByteCount());
            const int end = std::min(w.getByteCount() + w.getByteCount() % 2, Load::dataSize);
            for (int j = 0; j < end; ++j)
                ASSERT_EQ(r.data[j], w.data[j]) << "byte " << j;
        }
    }

    ScratchFolder folder;
};

// Programs whose listing does not read back to their bytes, each in a load of
// its own after a listed program; and ones whose listing does, with the
// number of lines listed. The machine takes a line number with the high byte
// FF for the end marker, so 65279 is the last line number it lists.
TEST_F(BasicListingRoundTrip, OnlyListingsThatReadBackAreListed)
{
    // In an interleaved load the program keeps to the first half.
    Bytes helloProgram = {0x0A, 0x00, 0x74, 0x22, 0x48, 0x49, 0x22, 0x0D, 0x00, 0xFF};
    helloProgram.resize(20, 0);
    constexpr int notListed = -1;
    struct Case {
        const char* what;
        Bytes bytes;
        int listedLines;
    };
    const Case cases[] = {
        // A data block: the byte 0 lists as "|0|", which reads back as three
        // characters, and "|1|" reads back as the byte 1.
        // A data block: the byte 0 lists as "|0|", which reads back as three
        // characters, and "|1|" reads back as the byte 1.
        {"data block", {0x0A, 0x00, 0x00, 0x01, 0x50, 0x52, 0x49, 0x4E, 0x54, 0x20, 0x0D, 0x00, 0xFF, 0x07},
         notListed},
        {"letters that spell a keyword", {0x0A, 0x00, 'P', 'R', 'I', 'N', 'T', ' ', 'X', 0x0D, 0x00, 0xFF},
         notListed},
        {"a letter before a keyword", {0x0A, 0x00, 'C', 0x68, 0x0D, 0x00, 0xFF}, notListed},
        {"letters that make a keyword with a token", {0x0A, 0x00, 'G', 'O', 0x77, 0x0D, 0x00, 0xFF},
         notListed},
        {"a line break tag", {0x0A, 0x00, '<', 'B', 'R', '>', 0x0D, 0x00, 0xFF}, notListed},
        {"a line end tag", {0x0A, 0x00, '<', '/', 'L', 'I', 'N', 'E', '>', 0x0D, 0x00, 0xFF}, notListed},
        {"an end marker that does not begin with 0",
         {0x0A, 0x00, 0x74, 0x22, 0x68, 0x22, 0x0D, 0x09, 0xFF, 0x55}, notListed},
        {"a program that reads back",
         {0x0A, 0x00, 0x74, 0x22, 0x68, 0x22, '<', 'B', 0xFF, 0x0D, 0x14, 0x00, 0x6E, '1', '0', 0x0D, 0x00, 0xFF, 0x55},
         2},
        {"line 65279", {0xFF, 0xFE, 'E', 'N', 'D', 0x0D, 0x00, 0xFF}, 1},
        // 65280 is 00 FF, the end marker: the program is empty.
        {"line 65280", {0x0A, 0x00, 'E', 0x0D, 0x00, 0xFF, 'E', 'N', 'D', 0x0D, 0x00, 0xFF}, 1},
        // 65535 is FF FF, an end marker that does not begin with 0.
        {"line 65535", {0xFF, 0xFF, 'E', 'N', 'D', 0x0D, 0x00, 0xFF}, notListed},
        {"line 65535 after a line", {0x0A, 0x00, 'E', 0x0D, 0xFF, 0xFF, 'E', 'N', 'D', 0x0D, 0x00, 0xFF},
         notListed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHooks::clear();
        auto writer = desktopWriter(2);
        MarbekFileInspector::addLoad(*writer, 2, helloProgram);
        MarbekFileInspector::addLoad(*writer, 1, c.bytes);
        const std::string file = write(*writer);

        const std::size_t secondLoad = file.find("loadNumber=2");
        ASSERT_NE(secondLoad, std::string::npos);
        EXPECT_EQ(file.find("<BASIC", secondLoad) != std::string::npos, c.listedLines != notListed)
            << file;
        // The first load is listed either way; the second's lines reach the
        // listing view only when the file lists them.
        EXPECT_EQ(RecordingHooks::callsOf("appendBasicLine").size(),
                  1u + static_cast<std::size_t>(std::max(c.listedLines, 0)));

        expectEveryReaderGivesBack(*writer);
    }
}

// A reader gives an interleaved load at least twice its program's end (the
// position after the end marker) as its length. The program of 10 bytes
// `10 PRINT "HI"` is listed only in a load of 20 bytes or more; in a shorter
// one it goes as hex from 0, and every load comes back with its own count.
TEST_F(BasicListingRoundTrip, AnInterleavedLoadIsListedOnlyWhenItsProgramEndsInItsFirstHalf)
{
    const Bytes program = {0x0A, 0x00, 0x74, 0x22, 0x48, 0x49, 0x22, 0x0D, 0x00, 0xFF};
    const struct {
        int byteCount;
        bool listed;
    } cases[] = {{12, false}, {19, false}, {20, true}, {21, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byteCount);
        Bytes bytes = program;
        bytes.resize(static_cast<std::size_t>(c.byteCount), 0);
        auto writer = desktopWriter(1);
        MarbekFileInspector::addLoad(*writer, 2, bytes);
        const std::string file = write(*writer);
        EXPECT_EQ(file.find("<BASIC") != std::string::npos, c.listed) << file;
        if (!c.listed) {
            EXPECT_NE(file.find("<HEX address=0000>0a 00 74 22 48 49 22 0d 00 ff "), std::string::npos)
                << file;
        }

        expectEveryReaderGivesBack(*writer);
    }
}

// Loads of random bytes and of random programs (lines of characters, tokens,
// quotes and the bytes that list in bars, an end marker, bytes after it), as
// the decoder leaves them: load 1 interleaved, the others plain. The byte FF
// may stand anywhere: in a line, as a line number's high byte (which the
// machine reads as the end marker) and at the start of an end marker. Every
// Basic Load Count from 0 to 9 gives a file that reads back to every load,
// its byte count included, through either reader.
TEST_F(BasicListingRoundTrip, EveryFileReadsBackToItsLoads)
{
    std::mt19937 random(12);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Bytes a program line is made of, weighted towards what programs hold,
    // and the byte 0, which data blocks are full of.
    const Bytes common = {0,   ' ', '"', '0', '1', '9', 'A', 'B', 'C', 'G', 'I', 'L', 'N', 'O',
                          'P', 'R', 'S', 'T', 'X', '=', ';', ',', '(', ')', '+', '<', '/', '>',
                          '|', 0x68, 0x69, 0x6A, 0x6B, 0x6D, 0x6E, 0x72, 0x73, 0x74, 0x77, 0xFF};
    auto lineByte = [&]() -> unsigned char {
        for (;;) {
            const unsigned char byte =
                below(4) != 0 ? common[static_cast<std::size_t>(below(static_cast<int>(common.size())))]
                              : static_cast<unsigned char>(below(256));
            if (byte != 0x0D)
                return byte;
        }
    };
    // A program of a few short lines, its end marker and bytes after it. A
    // line number's high byte and a marker's first byte are FF now and then.
    auto anyOrFF = [&](int usual) {
        return static_cast<unsigned char>(below(8) == 0 ? 0xFF : usual);
    };
    auto program = [&]() {
        Bytes bytes;
        for (int lines = below(6); lines > 0; --lines) {
            bytes.push_back(anyOrFF(below(256)));
            bytes.push_back(anyOrFF(below(0xFF)));
            for (int n = below(12); n > 0; --n)
                bytes.push_back(lineByte());
            bytes.push_back(0x0D);
        }
        bytes.push_back(anyOrFF(below(4) == 0 ? below(256) : 0));
        bytes.push_back(0xFF);
        return bytes;
    };

    int programsToList = 0;
    int listedLoads = 0;
    // Programs in the interleaved load 1 that are to be listed, and of them
    // the ones listed.
    int interleavedToList = 0;
    int interleavedListed = 0;
    for (int basicLoadCount = 0; basicLoadCount <= 9; ++basicLoadCount) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE("Basic Load Count " + std::to_string(basicLoadCount) + ", round " +
                         std::to_string(round));
            RecordingHooks::clear();
            auto writer = desktopWriter(basicLoadCount);
            const int loadCount = 1 + below(10);
            for (int n = 1; n <= loadCount; ++n) {
                const int kind = below(3);
                Bytes bytes;
                if (kind == 0) {
                    bytes.resize(static_cast<std::size_t>(below(300)));
                    for (auto& byte : bytes)
                        byte = static_cast<unsigned char>(below(256));
                } else {
                    // Programs of any length, in the interleaved load too,
                    // where one that passes the first half is not listed.
                    bytes = program();
                    const int after = n == 1 && below(2) == 0
                                          ? static_cast<int>(bytes.size()) + below(40)
                                          : below(40);
                    for (int i = 0; i < after; ++i)
                        bytes.push_back(static_cast<unsigned char>(kind == 1 ? below(256) : 0));
                }
                const int format = n < 2 ? 2 : 1;
                MarbekFileInspector::addLoad(*writer, format, bytes).setLoadNumber(n);
                if (kind != 0 && n <= basicLoadCount) {
                    ++programsToList;
                    interleavedToList += n == 1;
                }
            }
            const std::string file = write(*writer);
            const std::size_t firstLoadEnd = file.find("</LOAD>");
            interleavedListed += file.find("<BASIC") < firstLoadEnd;
            for (std::size_t at = file.find("<BASIC"); at != std::string::npos;
                 at = file.find("<BASIC", at + 1))
                ++listedLoads;

            expectEveryReaderGivesBack(*writer);
            if (HasFatalFailure())
                return;
        }
    }
    // Both ways were taken many times.
    EXPECT_GT(listedLoads, 50);
    EXPECT_GT(programsToList - listedLoads, 50);
    EXPECT_GT(interleavedListed, 10);
    EXPECT_GT(interleavedToList - interleavedListed, 10);
}

}  // namespace
