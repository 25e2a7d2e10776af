// The load-file writer: both forms byte for byte, the element stack, the
// length patch of the root, the hex-line rules and the hooks it feeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"
#include "loadfile/WriterText.h"
#include "fatal/Fatal.h"
#include "tests/support/DeathText.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MarbekFileInspector.h"
#include "tests/support/ReadLoadFile.h"
#include "tests/support/RecordingHooks.h"
#include "tests/support/RunAsAProgram.h"
#include "tests/support/FolderEntries.h"
#include "tests/support/TestFiles.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Lines = std::vector<std::string>;

// The BASIC program 10 PRINT "HI" / 20 GOTO 10, then its end marker. An
// interleaved (format 2) load lists it only when its byte count is at least
// twice the program's 16 bytes: a reader takes a program to lie in the first
// half of such a load.
const Bytes helloProgram = {0x0A, 0x00, 0x74, 0x22, 0x48, 0x49, 0x22, 0x0D,
                            0x14, 0x00, 0x6E, 0x31, 0x30, 0x0D, 0x00, 0xFF};

std::string bytesText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class LoadFileWriterTest : public testing::Test {
protected:
    void SetUp() override
    {
        RecordingHooks::clear();
        file.setFileFormat(2);
        file.setBasicLoadCount(0);
    }

    // Appends a load with the given layout and bytes (byteCount = their number
    // unless given).
    Load& addLoad(int format, const Bytes& bytes, int byteCount = -1)
    {
        return MarbekFileInspector::addLoad(file, format, bytes, byteCount);
    }

    // Writes the file under the given base name and returns its bytes.
    std::string write(const char* base, const char* expectedName)
    {
        char name[MarbekFile::textSize];
        std::strcpy(name, base);
        file.writeOutput(name);
        EXPECT_TRUE(std::filesystem::exists(expectedName)) << expectedName;
        return readFile(expectedName);
    }
    std::string writeMarkup() { return write("tape", "tape.tvx"); }
    std::string writeBinary()
    {
        file.setFileFormat(1);
        return write("tape", "tape.bin");
    }

    ScratchFolder scratch;
    MarbekFile file;
};

// Lines of a markup file that begin with the given text (tabs included).
std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
        start = end + 1;
    }
    return found;
}

TEST_F(LoadFileWriterTest, EmptyListGivesTheSmallestFileOfEachForm)
{
    const std::string markup = writeMarkup();
    EXPECT_EQ(markup, "<TAVRO format=2 loadCount=0 fileLength=75>" + std::string(24, ' ') +
                          "\n</TAVRO>");
    EXPECT_EQ(markup.size(), 75u);

    const std::string binary = writeBinary();
    EXPECT_EQ(binary, "<TAVRO format=1>" + bytesText({0x00, 0x1D, 0x00, 0x00, 0x00}) + "</TAVRO>");
    EXPECT_EQ(binary.size(), 29u);
    EXPECT_TRUE(RecordingHooks::calls().empty());
}

TEST_F(LoadFileWriterTest, MarkupFileWithListingAndHexLines)
{
    file.setName("My tape");
    file.setBasicLoadCount(1);
    Bytes first = helloProgram;
    first.insert(first.end(), {0x3C, 0x41, 0x80, 0x00, 0x01});
    first.resize(32, 0);
    first.push_back(0x2A);
    Load& basicLoad = addLoad(2, first);
    basicLoad.setCheckSum(0x0F);
    basicLoad.setLoadNumber(7);
    Load& plain = addLoad(1, {0x41, 0x42, 0x43});
    plain.setHeaderLength(2.5);
    plain.setFooterLength(0.125);
    plain.setGapLength(0.5);
    plain.setCheckSum(0xAB);
    plain.setLoadNumber(9);

    const std::string expected =
        "<TAVRO format=2 loadCount=2 fileLength=756>                       \n"
        "\t<NAME>My tape</NAME>\n"
        "\t<LOAD format=2 loadNumber=1 headerLength=1.000000 footerLength=0.250000 "
        "checkSum=0x0f>\n"
        "\t\t<DATA length=33>\n"
        "\t\t\t<BASIC>\n"
        "\t\t\t\t<LINE number=  10>PRINT \"HI\"</LINE>\n"
        "\t\t\t\t<LINE number=  20>GOTO 10</LINE>\n"
        "\t\t\t</BASIC>\n"
        "\t\t\t<HEX address=0010>3c 41 80 00 01 00 00 00 00 00 00 00 00 00 00 00 "
        "<CHAR><A..............</CHAR></HEX>\n"
        "\t\t\t<HEX address=0020>2a 00 "
        "                                          <CHAR>*.</CHAR></HEX>\n"
        "\t\t</DATA>\n"
        "\t</LOAD>\n"
        "\t<LOAD format=1 loadNumber=2 headerLength=2.500000 footerLength=0.125000 "
        "gapLength=0.500000 checkSum=0xab>\n"
        "\t\t<DATA length=3>\n"
        "\t\t\t<HEX address=0000>41 42 43 00 "
        "                                    <CHAR>ABC.</CHAR></HEX>\n"
        "\t\t</DATA>\n"
        "\t</LOAD>\n"
        "</TAVRO>";
    ASSERT_EQ(expected.size(), 756u);
    EXPECT_EQ(writeMarkup(), expected);

    EXPECT_EQ(RecordingHooks::calls(), (Lines{"appendBasicLine 10 PRINT \"HI\"", "appendBasicLine 20 GOTO 10",
                            "scrollBasicListingTop", "appendHexLine 16 31 16", "appendHexLine 32 33 2",
                            "scrollHexDumpTop",
                            "appendHexLine 0 3 4", "scrollHexDumpTop"}));
}

TEST_F(LoadFileWriterTest, BinaryFileCarriesValuesAsRawBytes)
{
    file.setName("My tape");
    Load& load = addLoad(3, {0x11, 0x22, 0x33, 0x44}, 3);  // odd count: 0x44 goes along
    load.setLoadNumber(5);
    load.setHeaderLength(1.25);
    load.setGapLength(2.5);

    const std::string body = "<NAME>My tape</NAME>"
                             "<LOAD format=3>" + bytesText({0x01}) +
                             "<HEADER>" + bytesText({0x01, 0x19}) + "</HEADER>"
                             "<DATA>" + bytesText({0x03, 0x00, 0x11, 0x22, 0x33, 0x44}) + "</DATA>"
                             "<FOOTER>" + bytesText({0x00, 0x19}) + "</FOOTER>"
                             "<GAP>" + bytesText({0x02, 0x32}) + "</GAP>"
                             "</LOAD>"
                             "</TAVRO>";
    const size_t size = 16 + 5 + body.size();
    const std::string expected =
        "<TAVRO format=1>" +
        bytesText({0x01, static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                   0x00, 0x00}) +
        body;
    EXPECT_EQ(writeBinary(), expected);
    EXPECT_TRUE(RecordingHooks::calls().empty());
}

TEST_F(LoadFileWriterTest, BasicLoadCountChoosesTheListedLoads)
{
    Bytes interleaved = helloProgram;
    interleaved.resize(2 * helloProgram.size(), 0);
    for (int i = 0; i < 3; ++i)
        addLoad(i == 0 ? 2 : 1, i == 0 ? interleaved : helloProgram);

    file.setBasicLoadCount(0);
    std::string text = writeMarkup();
    EXPECT_TRUE(linesStarting(text, "\t\t\t<BASIC").empty());
    EXPECT_EQ(linesStarting(text, "\t\t\t<HEX address=0000>").size(), 3u);

    file.setBasicLoadCount(2);
    text = writeMarkup();
    EXPECT_EQ(linesStarting(text, "\t\t\t<BASIC>").size(), 2u);
    EXPECT_EQ(linesStarting(text, "\t\t\t<HEX address=0000>").size(), 1u);

    file.setBasicLoadCount(9);
    text = writeMarkup();
    EXPECT_EQ(linesStarting(text, "\t\t\t<BASIC>").size(), 3u);
    EXPECT_EQ(linesStarting(text, "\t\t\t\t<LINE number=  10>").size(), 3u);
    // Nothing but zeros follows a program, so no hex line follows any listing.
    EXPECT_TRUE(linesStarting(text, "\t\t\t<HEX").empty());
}

TEST_F(LoadFileWriterTest, FormatTwoLimitChoosesTheInterleavedLoads)
{
    // Formats 1 and 2 do not convert into each other, so each load starts
    // in the format it is to be written in.
    struct Case {
        int limit;
        std::vector<int> formats;
    };
    for (const Case& c : {Case{2, {2, 1, 1}}, Case{3, {2, 2, 1}}, Case{1, {1, 1, 1}},
                          Case{0, {1, 1, 1}}}) {
        MarbekFileInspector::loads(file).clear();
        for (int format : c.formats)
            addLoad(format, {});
        file.setFormatTwoLimit(c.limit);
        const std::string text = writeMarkup();
        const auto loadLines = linesStarting(text, "\t<LOAD ");
        ASSERT_EQ(loadLines.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(loadLines[i].substr(0, 16),
                      "\t<LOAD format=" + std::to_string(c.formats[i]) + " ")
                << "limit " << c.limit << " load " << i;
    }
}

// The reader that makes tapes of load files ends every program with 00 FF,
// so a program whose end marker begins with another byte is no listing that
// reads back: it goes whole as hex lines.
TEST_F(LoadFileWriterTest, OnlyAnEndMarkerBeginningWithZeroEndsAListing)
{
    file.setBasicLoadCount(1);
    Bytes program = helloProgram;
    const int byteCount = 2 * static_cast<int>(program.size());
    addLoad(2, program, byteCount);
    std::string text = writeMarkup();
    EXPECT_EQ(linesStarting(text, "\t\t\t<BASIC").at(0), "\t\t\t<BASIC>");
    EXPECT_TRUE(linesStarting(text, "\t\t\t<HEX").empty());
    EXPECT_EQ(file.getBasicPosition(), static_cast<int>(program.size()));

    program[program.size() - 2] = 7;
    MarbekFileInspector::loads(file).clear();
    addLoad(2, program, byteCount);
    text = writeMarkup();
    EXPECT_TRUE(linesStarting(text, "\t\t\t<BASIC").empty());
    EXPECT_EQ(linesStarting(text, "\t\t\t<HEX").at(0),
              "\t\t\t<HEX address=0000>0a 00 74 22 48 49 22 0d 14 00 6e 31 30 0d 07 ff "
              "<CHAR>..t\"HI\"...n10...</CHAR></HEX>");
    EXPECT_EQ(file.getBasicPosition(), 0);
}

TEST_F(LoadFileWriterTest, OnlyAShortLastHexLineScrollsTheHexView)
{
    Bytes bytes(32, 0x5A);
    addLoad(2, bytes, 20);  // one full line and one of 4 bytes
    addLoad(1, bytes, 32);  // two full lines
    addLoad(1, {}, 0);      // no hex line at all
    const std::string text = writeMarkup();

    EXPECT_EQ(RecordingHooks::calls(), (Lines{"appendHexLine 0 15 16", "appendHexLine 16 19 4", "scrollHexDumpTop",
                            "appendHexLine 0 15 16", "appendHexLine 16 31 16"}));
    EXPECT_EQ(linesStarting(text, "\t\t\t<HEX address=0010>5a 5a 5a 5a " + std::string(36, ' ') +
                                      "<CHAR>ZZZZ</CHAR></HEX>")
                  .size(),
              1u);
    // The load of no bytes has its DATA element and nothing in it.
    EXPECT_NE(text.find("\t\t<DATA length=0>\n\t\t</DATA>\n"), std::string::npos);
}

TEST_F(LoadFileWriterTest, ZeroRunsAreLeftOutOnlyAtLineStarts)
{
    // The 40-byte example: 16 non-zero bytes, 20 zeros, 4 non-zero bytes.
    Bytes bytes(40, 0);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(0x41 + i);
    for (int i = 36; i < 40; ++i)
        bytes[i] = 0x7E;
    addLoad(2, bytes);
    EXPECT_EQ(linesStarting(writeMarkup(), "\t\t\t<HEX"), (Lines{"\t\t\t<HEX address=0000>41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f "
                            "50 <CHAR>ABCDEFGHIJKLMNOP</CHAR></HEX>",
                            "\t\t\t<HEX address=0024>7e 7e 7e 7e " + std::string(36, ' ') +
                                "<CHAR>~~~~</CHAR></HEX>"}));

    // 16 zeros before a non-zero byte are written; zeros inside a line and
    // those that finish the last line with data are written; trailing zeros
    // from a line start on are left out however few.
    Bytes shortRun(40, 0);
    shortRun[16 + 16] = 0x01;  // zeros 16..31, then 0x01, then zeros to 39
    shortRun[0] = 0x02;
    MarbekFileInspector::loads(file).clear();
    addLoad(2, shortRun);
    EXPECT_EQ(linesStarting(writeMarkup(), "\t\t\t<HEX"), (Lines{"\t\t\t<HEX address=0000>02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                            "00 <CHAR>................</CHAR></HEX>",
                            "\t\t\t<HEX address=0010>00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                            "00 <CHAR>................</CHAR></HEX>",
                            "\t\t\t<HEX address=0020>01 00 00 00 00 00 00 00 " +
                                std::string(24, ' ') + "<CHAR>........</CHAR></HEX>"}));

    // A data area of zeros only has no hex line.
    MarbekFileInspector::loads(file).clear();
    addLoad(2, Bytes(10, 0));
    EXPECT_TRUE(linesStarting(writeMarkup(), "\t\t\t<HEX").empty());
}

TEST_F(LoadFileWriterTest, OddByteCountCarriesTheFollowingByte)
{
    addLoad(2, {0x01, 0x02, 0x03, 0x04, 0x05, 0xEE}, 5);
    EXPECT_EQ(linesStarting(writeMarkup(), "\t\t\t<HEX"), (Lines{"\t\t\t<HEX address=0000>01 02 03 04 05 ee " + std::string(30, ' ') +
                            "<CHAR>......</CHAR></HEX>"}));
    EXPECT_EQ(linesStarting(readFile("tape.tvx"), "\t\t<DATA").at(0), "\t\t<DATA length=5>");

    MarbekFileInspector::loads(file).clear();
    addLoad(3, {0x01, 0x02, 0x03, 0x04, 0x05, 0xEE}, 5);
    const std::string binary = writeBinary();
    EXPECT_NE(binary.find("<DATA>" + bytesText({0x05, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xEE}) +
                          "</DATA>"),
              std::string::npos);
}

TEST_F(LoadFileWriterTest, GapOfLessThanAMicrosecondIsNoGap)
{
    addLoad(2, {0x01, 0x02}).setGapLength(0.0);
    addLoad(1, {0x01, 0x02}).setGapLength(0.0000005);
    addLoad(1, {0x01, 0x02}).setGapLength(0.0000015);
    const auto loadLines = linesStarting(writeMarkup(), "\t<LOAD");
    ASSERT_EQ(loadLines.size(), 3u);
    EXPECT_EQ(loadLines[0].find("gapLength"), std::string::npos);
    EXPECT_NE(loadLines[1].find(" footerLength=0.250000 gapLength=0.000000 checkSum="),
              std::string::npos);
    EXPECT_NE(loadLines[2].find(" gapLength=0.000002 "), std::string::npos);

    // The binary form writes a GAP element only from a microsecond on; the
    // formats 1 and 2 loads become format 3 on the way.
    MarbekFileInspector::loads(file).clear();
    addLoad(1, {0x01, 0x02}).setGapLength(0.0);
    addLoad(1, {0x01, 0x02}).setGapLength(0.0000005);
    addLoad(1, {0x01, 0x02}).setGapLength(0.0000015);
    const std::string binary = writeBinary();
    size_t gaps = 0;
    for (size_t at = binary.find("<GAP>"); at != std::string::npos; at = binary.find("<GAP>", at + 1))
        ++gaps;
    EXPECT_EQ(gaps, 1u);
    EXPECT_NE(binary.find("<GAP>" + bytesText({0x00, 0x00}) + "</GAP></LOAD></TAVRO>"),
              std::string::npos);
}

// A load the tape spoiled says where on its LOAD tag, in seconds from the
// start of the recording; a reader passes over the mark and takes the load
// as it stands.
TEST_F(LoadFileWriterTest, DamagedLoadsAreMarkedWithTheirPlace)
{
    addLoad(2, {0x01, 0x02});
    addLoad(1, {0x03, 0x04, 0x05}).setDamage(Load::Damage::badStopBit, 12.346);
    addLoad(1, {0x06}).setDamage(Load::Damage::checkSum, 0.004);
    const std::string text = writeMarkup();
    const auto loadLines = linesStarting(text, "\t<LOAD");
    ASSERT_EQ(loadLines.size(), 3u);
    EXPECT_EQ(loadLines[0].find("damaged"), std::string::npos);
    EXPECT_NE(loadLines[1].find(" checkSum=0x00 damaged=12.35>"), std::string::npos)
        << loadLines[1];
    EXPECT_NE(loadLines[2].find(" damaged=0.00>"), std::string::npos) << loadLines[2];

    const auto read = readNewFile(text);
    ASSERT_EQ(read->getLoadCount(), 3);
    EXPECT_EQ(read->getLoad(1)->getByteCount(), 3);
    EXPECT_EQ(read->getLoad(1)->data[2], 0x05);
    EXPECT_FALSE(read->getLoad(1)->isDamaged());
}

TEST_F(LoadFileWriterTest, BinaryLengthsAreWholeSecondsAndHundredthsRoundedDown)
{
    Load& load = addLoad(3, {0x01, 0x02});
    load.setHeaderLength(0.999);
    load.setFooterLength(300.0);
    load.setGapLength(0.25);
    const std::string binary = writeBinary();
    EXPECT_NE(binary.find("<HEADER>" + bytesText({0x00, 0x63}) + "</HEADER>"), std::string::npos);
    EXPECT_NE(binary.find("<FOOTER>" + bytesText({0x2C, 0x00}) + "</FOOTER>"), std::string::npos);
    EXPECT_NE(binary.find("<GAP>" + bytesText({0x00, 0x19}) + "</GAP>"), std::string::npos);

    // The same three lengths in the markup elements the reader also accepts.
    auto markup = std::make_unique<MarbekFile>();
    markup->setFileFormat(2);
    char name[] = "elements";
    markup->open(name, "w", 0);
    markup->writeRootOpen(0);
    markup->writeLoadOpen();  // no current load: the LOAD start is not written
    markup->writeHeader(0.999);
    markup->writeFooter(300.0);
    markup->writeGap(0.25);
    markup->writeLoadClose();
    markup->close();
    const std::string text = readFile("elements.tvx");
    EXPECT_NE(text.find(" \n\t\t<HEADER headerLength=0.999000></HEADER>\n"
                        "\t\t<FOOTER footerLength=300.000000></FOOTER>\n"
                        "\t\t<GAP gapLength=0.250000></GAP>\n\t</LOAD>\n</TAVRO>"),
              std::string::npos);
}

TEST_F(LoadFileWriterTest, LoadsAreNumberedByTheirPlaceInTheFile)
{
    file.setFormatTwoLimit(1);
    addLoad(1, {0x01, 0x02}).setLoadNumber(7);
    addLoad(1, {0x01, 0x02}).setLoadNumber(9);
    const auto loadLines = linesStarting(writeMarkup(), "\t<LOAD");
    ASSERT_EQ(loadLines.size(), 2u);
    EXPECT_NE(loadLines[0].find(" loadNumber=1 "), std::string::npos);
    EXPECT_NE(loadLines[1].find(" loadNumber=2 "), std::string::npos);

    // Writing again with the same object numbers from 1 again.
    const std::string binary = writeBinary();
    EXPECT_NE(binary.find("<LOAD format=3>" + bytesText({0x01}) + "<HEADER>"), std::string::npos);
    EXPECT_NE(binary.find("<LOAD format=3>" + bytesText({0x02}) + "<HEADER>"), std::string::npos);
    EXPECT_EQ(MarbekFileInspector::loadCounter(file), 0);
}

TEST_F(LoadFileWriterTest, BinaryCountAndLengthKeepTheirLowBits)
{
    for (int i = 0; i < 300; ++i)
        addLoad(3, Bytes(200, static_cast<unsigned char>(i)));
    const std::string binary = writeBinary();
    ASSERT_GT(binary.size(), 65536u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(binary.data());
    EXPECT_EQ(bytes[16], 44);  // 300 loads
    EXPECT_EQ(bytes[17] + 256 * bytes[18], static_cast<int>(binary.size() % 65536));
    EXPECT_EQ(bytes[19], 0);
    EXPECT_EQ(bytes[20], 0);

    // Each load is 15 + 1 + 19 + 8 + 200 + 7 + 19 + 7 bytes; the 257th is numbered 1.
    const size_t loadSize = 276;
    const size_t load257 = 21 + 256 * loadSize;
    EXPECT_EQ(binary.substr(load257, 16), "<LOAD format=3>" + bytesText({0x01}));
    EXPECT_EQ(binary.substr(load257 - loadSize, 16), "<LOAD format=3>" + bytesText({0x00}));
    EXPECT_EQ(binary.size(), 21 + 300 * loadSize + 8);
}

TEST_F(LoadFileWriterTest, BaseNameLosesItsLoadFileExtensions)
{
    EXPECT_EQ(write("tape.TVX", "tape.tvx").size(), 75u);
    EXPECT_EQ(write("x.tvx.bin", "x.tvx").size(), 75u);
    EXPECT_FALSE(std::filesystem::exists("x.tvx.tvx"));
    char name[] = ".bin";
    EXPECT_THROW(file.writeOutput(name), Error::badOutputFileName);

    char outputName[MarbekFile::textSize];
    file.getOutputFileName(outputName);
    EXPECT_STREQ(outputName, "x.tvx");
}

// The name that loadFileName gives a base is the file that writeOutput
// writes for it, in either form, and the only file it writes.
TEST_F(LoadFileWriterTest, LoadFileNameIsTheFileTheWriterWrites)
{
    struct Case {
        const char* base;
        int fileFormat;
        const char* name;
    };
    const Case cases[] = {
        {"tape", 2, "tape.tvx"},       {"tape.TVX", 2, "tape.tvx"},      {"x.tvx.bin", 2, "x.tvx"},
        {"x.bin.tvx", 2, "x.bin.tvx"}, {"x.bin.bin", 2, "x.bin.tvx"},    {"tape.wav", 2, "tape.wav.tvx"},
        {"tape", 1, "tape.bin"},       {"side1.Bin", 1, "side1.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        ScratchFolder own;
        file.setFileFormat(c.fileFormat);
        EXPECT_EQ(file.loadFileName(c.base), c.name);
        write(c.base, c.name);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
    }
    EXPECT_THROW(file.loadFileName(".tvx.bin"), Error::badOutputFileName);
    // Of any length: the writer, not the name, refuses a long one.
    EXPECT_EQ(file.loadFileName(std::string(300, 'a').c_str()).size(), 304u);
}

TEST_F(LoadFileWriterTest, ProgramsAReaderCouldNotTakeBackAreWrittenAsHexLines)
{
    file.setBasicLoadCount(9);

    // No end marker before the end of the area: every byte is a line byte.
    Load& unended = addLoad(2, Bytes(Load::dataSize, 0x41), 40);
    unended.data[0] = 0x0A;
    unended.data[1] = 0x00;
    // A line listed longer than 8000 characters: 1700 bytes of |200| each.
    Bytes longLine = {0x0A, 0x00};
    longLine.insert(longLine.end(), 1700, 200);
    longLine.insert(longLine.end(), {0x0D, 0x00, 0xFF});
    addLoad(1, longLine);

    const std::string text = writeMarkup();
    EXPECT_TRUE(linesStarting(text, "\t\t\t<BASIC").empty());
    const Lines firstLines = linesStarting(text, "\t\t\t<HEX address=0000>");
    ASSERT_EQ(firstLines.size(), 2u);
    EXPECT_EQ(firstLines[0].substr(0, 33), "\t\t\t<HEX address=0000>0a 00 41 41 ");
    EXPECT_EQ(firstLines[1].substr(0, 33), "\t\t\t<HEX address=0000>0a 00 c8 c8 ");
    EXPECT_TRUE(RecordingHooks::callsOf("appendBasicLine").empty());
    EXPECT_TRUE(RecordingHooks::callsOf("scrollBasicListingTop").empty());

    // A line of 8000 characters is still listed.
    MarbekFileInspector::loads(file).clear();
    Bytes longest = {0x0A, 0x00};
    longest.insert(longest.end(), 1600, 200);  // "|200|" is 5 characters
    longest.insert(longest.end(), {0x0D, 0x00, 0xFF});
    addLoad(2, longest, 2 * static_cast<int>(longest.size()));
    EXPECT_EQ(linesStarting(writeMarkup(), "\t\t\t\t<LINE number=  10>|200||200|").size(), 1u);
}

TEST_F(LoadFileWriterTest, RenderedLinesAreCutToTheirSlots)
{
    Bytes program = helloProgram;
    program.resize(program.size() - 2);
    program.insert(program.end(), {0x1E, 0x00});
    program.insert(program.end(), 300, 200);  // 1500 characters listed
    program.insert(program.end(), {0x0D, 0x00, 0xFF});
    Load load;
    std::memcpy(load.data, program.data(), program.size());

    auto slots = std::make_unique<char[][1000]>(MarbekFile::renderSlotCount);
    std::strcpy(slots[3], "untouched");
    file.renderBasicLines(load.data, slots.get());
    EXPECT_STREQ(slots[0], "PRINT \"HI\"");
    EXPECT_STREQ(slots[1], "GOTO 10");
    EXPECT_EQ(std::strlen(slots[2]), 999u);
    EXPECT_STREQ(slots[3], "untouched");
    EXPECT_EQ(file.getBasicPosition(), static_cast<int>(program.size()));
}

// The number texts of the markup form are those of the C conversions that
// define it, on values where rounding and padding matter.
TEST(WriterText, NumberTextsAreThoseOfTheCConversions)
{
    auto printed = [](const char* format, auto value) {
        char text[512];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    std::vector<double> seconds = {0.0, -0.0, 1.0, 0.25, 0.0000005, 0.0000015, 0.0000025,
                                   2.5e-7, 1.0000005, 0.999999500001, 123456.7890125,
                                   4294967296.5, 1e21, 1e300, -1.5, -0.0000004, 2.675};
    unsigned seed = 5;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double whole = (seed >> 16) % 300;
        seed = seed * 1103515245u + 12345u;
        seconds.push_back(whole + (seed >> 8) / 16777216.0);  // hundredths and beyond
        seconds.push_back(((seed >> 4) % 2000001) / 1000000.0 + 0.0000005);  // near ties
    }
    for (double value : seconds) {
        std::string text;
        writertext::appendFixed(text, value, 6);
        ASSERT_EQ(text, printed("%f", value)) << value;
        text.clear();
        writertext::appendFixed(text, value, 0);
        ASSERT_EQ(text, printed("%0.0f", value)) << value;
    }
    for (long long value : {0LL, 5LL, -5LL, 10LL, 999LL, 1000LL, 9999LL, 10000LL, 65535LL}) {
        std::string text;
        writertext::appendDecimal(text, value, 4);
        EXPECT_EQ(text, printed("%4d", static_cast<int>(value)));
        text.clear();
        writertext::appendDecimal(text, value);
        EXPECT_EQ(text, printed("%d", static_cast<int>(value)));
    }
    for (unsigned value : {0u, 0xAu, 0xABu, 0xFFu, 0x100u, 0x1FFFu, 0xFFFFu}) {
        std::string text;
        writertext::appendHex(text, value, 2);
        EXPECT_EQ(text, printed("%2.2x", value));
        text.clear();
        writertext::appendHex(text, value, 4);
        EXPECT_EQ(text, printed("%4.4x", value));
    }
}

using LoadFileWriterDeathTest = LoadFileWriterTest;

TEST_F(LoadFileWriterDeathTest, NestingFaultsEndTheProcess)
{
    char name[] = "nested";
    file.open(name, "w", 0);
    EXPECT_EXIT(file.writeLoadOpen(), testing::ExitedWithCode(1),
                testing::Eq("Can not open <LOAD> tag under <OPEN>\n"));
    EXPECT_EXIT(
        {
            file.writeRootOpen(0);
            file.writeLoadOpen();
            file.writeRootClose();
        },
        testing::ExitedWithCode(1), testing::Eq("Can not close <TAVRO>, <LOAD> is still open\n"));
    EXPECT_EXIT(
        {
            file.writeRootOpen(0);
            file.writeData(nullptr, 0);
        },
        testing::ExitedWithCode(1), testing::Eq("Can not open <DATA> tag under <TAVRO>\n"));
}

namespace {
void unwind(const std::string& line) { throw FatalStop{line}; }

// The program around a writing: its faults unwind to its top, which ends
// the process with status 1, as both programs do.
void writeAsAProgram(MarbekFile& file, char* name)
{
    runAsAProgram([&] { file.writeOutput(name); });
}
}  // namespace

TEST_F(LoadFileWriterDeathTest, OutputThatCannotBeCreatedOrWrittenEndsTheProcess)
{
    addLoad(2, {0x01, 0x02});
    char missing[] = "no/such/folder/tape";
    EXPECT_EXIT(writeAsAProgram(file, missing), testing::ExitedWithCode(1),
                testing::Eq("Unable to open no/such/folder/tape.tvx: " + reason(ENOENT) + "\n"));

    // A write that fails part-way (a file-size limit, as a full disk would)
    // names the file; the part written goes and an earlier file stays. The
    // load is longer than the stream buffers, so the first limit stops a
    // write in the middle, the second only the last bytes.
    addLoad(1, Bytes(8000, 0x5A));
    char probe[] = "probe";
    file.writeOutput(probe);
    const auto size = static_cast<rlim_t>(std::filesystem::file_size("probe.tvx"));
    std::filesystem::remove("probe.tvx");
    writeFile("full.tvx", std::string("keep\n"));
    for (rlim_t limit : {rlim_t{100}, size - 1}) {
        char full[] = "full";
        EXPECT_EXIT(
            {
                FileSizeLimit fileSize(limit);
                writeAsAProgram(file, full);
            },
            testing::ExitedWithCode(1), testing::Eq("Unable to write full.tvx: " + reason(EFBIG) + "\n"))
            << limit;
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"full.tvx"});
        EXPECT_EQ(readFile("full.tvx"), "keep\n");
    }
}

// Both programs unwind a fault to their own frame. Whatever stops the
// writing part-way (the file cannot be created, a write fails, a load the
// writer cannot lay out) leaves no file behind, keeps an earlier one of the
// name byte for byte, and leaves the object to write the next file afresh.
TEST_F(LoadFileWriterTest, WritingThatStopsPartWayLeavesTheEarlierFile)
{
    addLoad(2, helloProgram);
    addLoad(1, Bytes(8000, 0x5A));  // longer than the stream's buffer
    const std::string whole = writeMarkup();
    std::filesystem::remove("tape.tvx");

    const struct {
        const char* name;
        const char* base;
        bool fullDisk;
        std::function<void()> prepare;
        std::string line;
    } cases[] = {
        {"no folder", "gone/tape", false, [] {}, "Unable to open gone/tape.tvx: " + reason(ENOENT) + "\n"},
        {"a full disk", "tape", true, [] {}, "Unable to write tape.tvx: " + reason(EFBIG) + "\n"},
        {"a layout the markup writer cannot make plain", "tape", false,
         [this] { addLoad(2, {0x01, 0x02}); }, "Invalid format conversion from 2 to 1"},
    };
    setFatalNotifier(unwind);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("tape.tvx", std::string("keep\n"));
        c.prepare();
        char base[MarbekFile::textSize];
        std::strcpy(base, c.base);
        testing::internal::CaptureStderr();
        {
            std::optional<FileSizeLimit> limit;
            if (c.fullDisk)
                limit.emplace(1000);
            EXPECT_THROW(file.writeOutput(base), FatalStop);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        setFatalNotifier(unwind);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"tape.tvx"});
        EXPECT_EQ(readFile("tape.tvx"), "keep\n");

        if (file.getLoadCount() > 2)
            MarbekFileInspector::loads(file).pop_back();
        EXPECT_EQ(writeMarkup(), whole);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"tape.tvx"});
    }
    setFatalNotifier(nullptr);
}

}  // namespace
