/*
 * Tests that MarbekFile reads markup and binary load files into Load records with exact fields and
 * data bytes. Two reference files, markupTape and binaryTape, serve several tests. readNewFile
 * reads into a fresh MarbekFile, while readLoadFile reads into a given one, so loads pile up
 * across calls. The tests also cover attribute look-up, length overrides, the end-byte setting,
 * verbosity output and the screen pictures markup loads write. Cut-off files must end in
 * Error::endOfFile, and the fuzz seeds must read. MarbekFileInspector exposes internal state the
 * public getters do not.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "loadfile/Error.h"
#include "fatal/Fatal.h"
#include "loadfile/MarbekFile.h"
#include "tests/support/MarbekFileInspector.h"
#include "tests/support/ReadLoadFile.h"
#include "tests/support/TestFiles.h"

namespace {

using Inspect = MarbekFileInspector;

// A markup file as the desktop program writes it: a BASIC load of format 2
// with hex lines after its program, and a plain load of format 1.
const std::string markupTape =
    "<TAVRO format=2 loadCount=2 fileLength=1234>                      \n"
    "\t<NAME>demo tape</NAME>\n"
    "\t<LOAD format=2 loadNumber=1 headerLength=1.000000 footerLength=0.250000 checkSum=0x5a>\n"
    "\t\t<DATA length=40>\n"
    "\t\t\t<BASIC>\n"
    "\t\t\t\t<LINE number=  10>PRINT \"HI\"</LINE>\n"
    "\t\t\t\t<LINE number=  20>GOTO 10</LINE>\n"
    "\t\t\t</BASIC>\n"
    "\t\t\t<HEX address=0010>01 02 03 3c 3e                               "
    "<CHAR>...<></CHAR></HEX>\n"
    "\t\t</DATA>\n"
    "\t</LOAD>\n"
    "\t<LOAD format=1 loadNumber=2 headerLength=2.500000 footerLength=0.500000 "
    "gapLength=1.500000 checkSum=0x0a>\n"
    "\t\t<DATA length=4>\n"
    "\t\t\t<HEX address=0000>de ad be ef                                    "
    "<CHAR>....</CHAR></HEX>\n"
    "\t\t</DATA>\n"
    "\t</LOAD>\n"
    "</TAVRO>";

// The same kind of tape in the binary form: values as raw bytes.
const std::string binaryTape =
    "<TAVRO format=1>" + bytes({2, 0x2C, 0x01, 0, 0}) +  // 2 loads, 300 bytes
    "<NAME>bin tape</NAME>"
    "<LOAD format=3>" + bytes({7}) +
    "<HEADER>" + bytes({2, 50}) + "</HEADER>"
    "<DATA>" + bytes({5, 0, 0x3C, 0x3E, 0x00, 0xFF, 0x41, 0x99}) + "</DATA>"
    "<FOOTER>" + bytes({0, 25}) + "</FOOTER>"
    "<GAP>" + bytes({1, 0}) + "</GAP>"
    "</LOAD>"
    "<LOAD format=3>" + bytes({8}) +
    "<HEADER>" + bytes({1, 0}) + "</HEADER>"
    "<DATA>" + bytes({0, 0}) + "</DATA>"
    "<FOOTER>" + bytes({0, 99}) + "</FOOTER>"
    "</LOAD>"
    "</TAVRO>";

// Copies count bytes from offset from. Callers keep from + count within Load::dataSize.
std::vector<unsigned char> dataOf(const Load& load, int from, int count)
{
    return std::vector<unsigned char>(load.data + from, load.data + from + count);
}

// Checks that every byte from from up to the end of the area is still 0, i.e. that the reader
// wrote nothing past the expected bytes.
bool allZeroFrom(const Load& load, int from)
{
    for (int i = from; i < Load::dataSize; ++i)
        if (load.data[i] != 0)
            return false;
    return true;
}

// Used as the fatal notifier so a refusal throws its line as a std::string instead of ending the
// process, letting a test catch it.
[[noreturn]] void throwStop(const std::string& line) { throw line; }

TEST(LoadFileReader, MarkupFileReadsIntoExactLoads)
{
    ScratchFolder folder;
    auto file = readNewFile(markupTape);
    EXPECT_EQ(file->getFileFormat(), 2);
    // The counter comes from the root's loadCount attribute (2); the list below is counted
    // separately.
    EXPECT_EQ(Inspect::loadCounter(*file), 2);
    EXPECT_STREQ(Inspect::name(*file), "demo tape");
    EXPECT_EQ(Inspect::loadsRead(*file), 2);
    ASSERT_EQ(file->getLoadCount(), 2);

    const Load& basic = *file->getLoad(0);
    EXPECT_EQ(basic.getFormat(), 2);
    EXPECT_EQ(basic.getLoadNumber(), 1);
    EXPECT_EQ(basic.getHeaderLength(), 1.0);
    EXPECT_EQ(basic.getFooterLength(), 0.25);
    EXPECT_EQ(basic.getGapLength(), 0.0);
    EXPECT_EQ(basic.getCheckSum(), 0x5A);
    // The byte count comes from DATA length=40.
    EXPECT_EQ(basic.getByteCount(), 40);
    // PRINT "HI", GOTO 10, the end marker, then the hex line at 0x10.
    const std::vector<unsigned char> program = {0x0A, 0x00, 0x74, 0x22, 0x48, 0x49, 0x22, 0x0D,
                                                0x14, 0x00, 0x6E, 0x31, 0x30, 0x0D, 0x00, 0xFF,
                                                0x01, 0x02, 0x03, 0x3C, 0x3E};
    // Bytes 0..15 are the program and its marker; the hex line writes 0x10..0x14 after it.
    EXPECT_EQ(dataOf(basic, 0, 21), program);
    EXPECT_TRUE(allZeroFrom(basic, 21));
    EXPECT_EQ(basic.getHighWater(), 32);  // twice the BASIC end, above the hex bytes

    const Load& plain = *file->getLoad(1);
    EXPECT_EQ(plain.getFormat(), 1);
    EXPECT_EQ(plain.getLoadNumber(), 2);
    EXPECT_EQ(plain.getHeaderLength(), 2.5);
    EXPECT_EQ(plain.getFooterLength(), 0.5);
    EXPECT_EQ(plain.getGapLength(), 1.5);
    EXPECT_EQ(plain.getCheckSum(), 0x0A);
    EXPECT_EQ(plain.getByteCount(), 4);
    EXPECT_EQ(dataOf(plain, 0, 4), (std::vector<unsigned char>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_TRUE(allZeroFrom(plain, 4));
    // For this load it is 3, the address of the last of the four hex bytes.
    EXPECT_EQ(plain.getHighWater(), 3);

    // Each markup load writes a picture named by its loadNumber.
    EXPECT_TRUE(std::filesystem::exists("screen_1.txt"));
    EXPECT_TRUE(std::filesystem::exists("screen_2.txt"));
}

TEST(LoadFileReader, BinaryFileReadsIntoExactLoads)
{
    ScratchFolder folder;
    auto file = readNewFile(binaryTape);
    EXPECT_EQ(file->getFileFormat(), 1);
    EXPECT_STREQ(Inspect::name(*file), "bin tape");
    ASSERT_EQ(file->getLoadCount(), 2);

    const Load& first = *file->getLoad(0);
    EXPECT_EQ(first.getFormat(), 3);
    EXPECT_EQ(first.getLoadNumber(), 7);
    // HEADER bytes 2 and 50 read as 2 seconds and 50 hundredths.
    EXPECT_EQ(first.getHeaderLength(), 2.5);
    EXPECT_EQ(first.getFooterLength(), 0.25);
    EXPECT_EQ(first.getGapLength(), 1.0);
    EXPECT_EQ(first.getCheckSum(), 0);  // format 3 keeps its check sum in the data
    // An odd length brings the following byte too; '<' and '>' are just bytes.
    EXPECT_EQ(first.getByteCount(), 5);
    // Length 5 is odd, so six bytes are taken: 3C 3E 00 FF 41 99.
    EXPECT_EQ(dataOf(first, 0, 6), (std::vector<unsigned char>{0x3C, 0x3E, 0x00, 0xFF, 0x41, 0x99}));
    EXPECT_TRUE(allZeroFrom(first, 6));

    const Load& second = *file->getLoad(1);
    EXPECT_EQ(second.getLoadNumber(), 8);
    EXPECT_EQ(second.getHeaderLength(), 1.0);
    // FOOTER bytes 0 and 99 give 0.99; this load has no GAP, so the gap stays 0.
    EXPECT_EQ(second.getFooterLength(), 0.99);
    EXPECT_EQ(second.getGapLength(), 0.0);
    // DATA bytes 0, 0 are a length of zero, and no data follows.
    EXPECT_EQ(second.getByteCount(), 0);

    // Binary loads have no screen picture.
    EXPECT_FALSE(std::filesystem::exists("screen_7.txt"));
    EXPECT_FALSE(std::filesystem::exists("screen_8.txt"));
}

TEST(LoadFileReader, AMarkupRootMayHoldBinaryLoads)
{
    ScratchFolder folder;
    // A format-3 load with raw bytes is read inside a markup root as well.
    auto file = readNewFile(markupFile("<LOAD format=3>" + bytes({4}) + "<DATA>" +
                                       bytes({2, 0, 0xAB, 0xCD}) + "</DATA></LOAD>"));
    ASSERT_EQ(file->getLoadCount(), 1);
    EXPECT_EQ(file->getLoad(0)->getLoadNumber(), 4);
    EXPECT_EQ(dataOf(*file->getLoad(0), 0, 2), (std::vector<unsigned char>{0xAB, 0xCD}));
}

TEST(LoadFileReader, LoadsAreAppendedToTheList)
{
    ScratchFolder folder;
    auto file = std::make_unique<MarbekFile>();
    readLoadFile(*file, markupTape);
    // Closing the file does not clear its load list; the second read appends after it.
    file->close();
    readLoadFile(*file, binaryTape);
    ASSERT_EQ(file->getLoadCount(), 4);
    // Index 2 is the first load of binaryTape, numbered 7.
    EXPECT_EQ(file->getLoad(2)->getLoadNumber(), 7);
}

// What the reader accepts beyond what the writer emits.
TEST(LoadFileReader, AcceptsWhatTheWriterNeverWrites)
{
    struct Case {
        const char* what;
        std::string load;  // the LOAD element(s)
        int loadNumber;
        double header, footer, gap;
        int checkSum;
        std::vector<unsigned char> data;
    };
    // Expected values: a missing loadNumber or check sum reads as 0; header and footer of 0 become
    // 1.0 and 0.25, and gap stays 0. A BR element inside a LINE is dropped with its content. The
    // address "+0" and "0x02" are accepted. The end marker is 00 FF after the last line.
    const Case cases[] = {
        {"attributes in any order and case, blanks after '='",
         "<LOAD CHECKSUM=0x0a gaplength=2 LoadNumber=  7 FORMAT=1 footerlength=0.5 unknown=x>"
         "</LOAD>",
         7, 1.0, 0.5, 2.0, 0x0A, {}},
        {"missing attributes read as 0, and zero lengths as their defaults",
         "<LOAD format=1 headerLength=0 footerLength=0 gapLength=0></LOAD>", 0, 1.0, 0.25, 0.0, 0,
         {}},
        {"an empty value reads as 0",
         "<LOAD format=1 checkSum=0x1f loadNumber=></LOAD>", 0, 1.0, 0.25, 0.0, 0x1F, {}},
        {"check sum \"0\"", "<LOAD format=1 checkSum=0></LOAD>", 0, 1.0, 0.25, 0.0, 0, {}},
        {"a tab directly after a value separates",
         "<LOAD format=1\tloadNumber=3\theaderLength=4></LOAD>", 3, 4.0, 0.25, 0.0, 0, {}},
        {"the first of two equal names wins",
         "<LOAD format=1 loadNumber=5 LOADNUMBER=6></LOAD>", 5, 1.0, 0.25, 0.0, 0, {}},
        {"HEADER, FOOTER and GAP elements replace the LOAD's values, the last one wins",
         "<LOAD format=1 headerLength=3 footerLength=4 gapLength=5>"
         "<HEADER headerLength=6></HEADER><FOOTER footerLength=7></FOOTER>"
         "<GAP gapLength=0.000000></GAP><HEADER headerLength=8></HEADER></LOAD>",
         0, 8.0, 7.0, 0.0, 0, {}},
        {"stray text between tags, and a HEX line without CHAR",
         "junk <LOAD format=1> more\n junk <DATA length=3>x<HEX address=0000>01 02 03</HEX>"
         "</DATA>tail</LOAD>",
         0, 1.0, 0.25, 0.0, 0, {1, 2, 3}},
        {"CHAR text holding '<' and '>' is skipped by count",
         "<LOAD format=1><DATA length=3><HEX address=0001>3c 3e  <CHAR><>.</CHAR></HEX>"
         "<HEX address=0000>aa <CHAR><</CHAR></HEX></DATA></LOAD>",
         0, 1.0, 0.25, 0.0, 0, {0xAA, 0x3C, 0x3E}},
        {"hex tokens split at blanks only, in either case, white space around them",
         "<LOAD format=1><DATA length=4><HEX address=0>\t0A 1f\t ff\n fF\n<CHAR>....</CHAR></HEX>"
         "</DATA></LOAD>",
         0, 1.0, 0.25, 0.0, 0, {0x0A, 0x1F, 0xFF, 0xFF}},
        {"an address of up to four hex digits, with or without 0x and a plus sign",
         "<LOAD format=1><DATA length=4><HEX address=0x02>01</HEX>"
         "<HEX address=0003>02</HEX><HEX address=+0>0a</HEX></DATA></LOAD>",
         0, 1.0, 0.25, 0.0, 0, {0x0A, 0, 1, 2}},
        {"a hex text without tokens stores nothing",
         "<LOAD format=1><DATA length=2><HEX address=0000>   <CHAR></CHAR></HEX></DATA></LOAD>",
         0, 1.0, 0.25, 0.0, 0, {0, 0}},
        {"a BR element inside a LINE is dropped with its content",
         "<LOAD format=1><DATA length=5><BASIC><LINE number=10>PRI<BR>a <b>x</b> </BR>NT 1"
         "</LINE></BASIC></DATA></LOAD>",
         0, 1.0, 0.25, 0.0, 0, {0x0A, 0x00, 0x74, 0x31, 0x0D, 0x00, 0xFF}},
        {"the character after a BR is text even when it is '<'; any other '<' is text",
         "<LOAD format=1><DATA length=5><BASIC><LINE number=10>A<BR></BR><X<B</LINE>"
         "</BASIC></DATA></LOAD>",
         0, 1.0, 0.25, 0.0, 0, {0x0A, 0x00, 0x41, 0x3C, 0x58, 0x3C, 0x42, 0x0D, 0x00, 0xFF}},
        {"a BASIC element without lines is just the end marker",
         "<LOAD format=1><DATA length=2><BASIC endByte=9></BASIC></DATA></LOAD>", 0, 1.0, 0.25,
         0.0, 0, {0x00, 0xFF}},
        {"every value in double quotes",
         "<LOAD format=\"1\" loadNumber=\"7\" headerLength=\"2.5\" footerLength=\"0.5\" "
         "gapLength=\"1\" checkSum=\"0x12\"><DATA length=\"8\"><BASIC><LINE number=\"10\">E</LINE>"
         "</BASIC><HEX address=\"0006\">05 06</HEX></DATA></LOAD>",
         7, 2.5, 0.5, 1.0, 0x12, {0x0A, 0x00, 'E', 0x0D, 0x00, 0xFF, 0x05, 0x06}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case keeps screen files apart.
        ScratchFolder folder;
        auto file = readNewFile(markupFile(c.load));
        ASSERT_EQ(file->getLoadCount(), 1);
        const Load& load = *file->getLoad(0);
        EXPECT_EQ(load.getLoadNumber(), c.loadNumber);
        EXPECT_EQ(load.getHeaderLength(), c.header);
        EXPECT_EQ(load.getFooterLength(), c.footer);
        EXPECT_EQ(load.getGapLength(), c.gap);
        EXPECT_EQ(load.getCheckSum(), c.checkSum);
        const int count = static_cast<int>(c.data.size());
        EXPECT_EQ(dataOf(load, 0, count), c.data);
        // Nothing past the listed bytes may be written, e.g. no marker after a HEX-only load.
        EXPECT_TRUE(allZeroFrom(load, count));
    }
}

// getAttribute scans the tag text for a name, compared without case, and copies its value; an
// absent name or empty value gives "0".
TEST(LoadFileReader, AttributeLookUp)
{
    struct Case {
        const char* tag;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"LOAD format=1 loadNumber=2", "loadNumber", "2"},
        {"LOAD format=1 loadNumber=2", "LOADNUMBER", "2"},
        {"LOAD format=1", "loadNumber", "0"},         // missing
        {"LOAD format=", "format", "0"},              // at the very end, no value
        {"LOAD format", "format", "0"},               // no '=' and no value
        {"LOAD format = 2", "format", "="},           // a blank before '='
        {"LOAD format=   2", "format", "2"},          // blanks after '='
        {"LOAD a=1 \tformat=2", "format", "0"},       // a tab after a blank joins the name
        {"LOAD a=1\tformat=2", "format", "2"},        // a tab right after a value separates
        {"LOAD a=b=c", "a", "b=c"},                   // a value may hold '='
        {"  LOAD\ta=1", "a", "1"},                    // blanks before the name
        {"LOAD\na=1 b=2", "b", "2"},                  // a line end stays in the tag name
        {"LOAD\na=1 b=2", "a", "0"},
        {"", "format", "0"},
        // A value in double quotes is what they hold, blanks and tabs too.
        {"LOAD format=\"1\" loadNumber=2", "format", "1"},
        {"LOAD format=\"1\" loadNumber=2", "loadNumber", "2"},
        {"LOAD note=\"a b=c\td\" format=2", "format", "2"},
        {"LOAD note=\"a b=c\td\" format=2", "note", "a b=c\td"},
        {"LOAD note=\"x\"\tformat=2", "format", "2"},  // a tab right after a value separates
        {"LOAD format=\"\"", "format", "0"},            // empty
        {"LOAD format=\"1", "format", "\"1"},           // unclosed: a bare value
        {"LOAD format=1\"", "format", "1\""},           // a quote that opens nothing
    };
    auto file = std::make_unique<MarbekFile>();
    for (const Case& c : cases) {
        // Pre-filled with "junk" so a call that left the buffer unwritten cannot pass by matching.
        char value[MarbekFile::attributeValueSize] = "junk";
        file->getAttribute(c.tag, c.name, value);
        EXPECT_STREQ(value, c.value) << "'" << c.tag << "' " << c.name;
    }
}

TEST(LoadFileReader, LengthOverridesInBothForms)
{
    ScratchFolder folder;
    // Markup: HEADER and FOOTER elements take the overrides, a GAP element
    // keeps its attribute, and the LOAD's own attributes are never replaced.
    const std::string markup = markupFile(
        "<LOAD format=1 headerLength=3 footerLength=4 gapLength=5></LOAD>"
        "<LOAD format=1><HEADER headerLength=6></HEADER><FOOTER footerLength=7></FOOTER>"
        "<GAP gapLength=8></GAP></LOAD>");
    const std::string binary = "<TAVRO format=1>" + bytes({1, 0, 0, 0, 0}) + "<LOAD format=3>" +
                               bytes({1}) + "<HEADER>" + bytes({6, 0}) + "</HEADER><FOOTER>" +
                               bytes({7, 0}) + "</FOOTER><GAP>" + bytes({8, 0}) +
                               "</GAP></LOAD></TAVRO>";
    // An override of 0.0 replaces values too; only a negative override leaves the file's values in
    // place.
    for (double override : {0.0, 2.25}) {
        SCOPED_TRACE(override);
        auto file = std::make_unique<MarbekFile>();
        file->setHeaderLengthOverride(override);
        file->setFooterLengthOverride(override);
        file->setGapLengthOverride(override);
        readLoadFile(*file, markup);
        readLoadFile(*file, binary);
        ASSERT_EQ(file->getLoadCount(), 3);
        const Load& attributes = *file->getLoad(0);
        EXPECT_EQ(attributes.getHeaderLength(), 3.0);
        EXPECT_EQ(attributes.getFooterLength(), 4.0);
        EXPECT_EQ(attributes.getGapLength(), 5.0);
        const Load& elements = *file->getLoad(1);
        // Markup HEADER and FOOTER elements take the override, but the GAP element keeps its 8.
        EXPECT_EQ(elements.getHeaderLength(), override);
        EXPECT_EQ(elements.getFooterLength(), override);
        EXPECT_EQ(elements.getGapLength(), 8.0);
        const Load& raw = *file->getLoad(2);
        // In the binary load all three lengths take the override, GAP included.
        EXPECT_EQ(raw.getHeaderLength(), override);
        EXPECT_EQ(raw.getFooterLength(), override);
        EXPECT_EQ(raw.getGapLength(), override);
    }

    // Without overrides (negative) the file's values stand.
    auto file = readNewFile(binary);
    EXPECT_EQ(file->getLoad(0)->getHeaderLength(), 6.0);
    EXPECT_EQ(file->getLoad(0)->getGapLength(), 8.0);
}

// A length that an override replaces is never used, so a value that would be
// refused (no finite number) does not stop the reading; the markup GAP, which
// no override replaces, still does.
TEST(LoadFileReader, LengthsThatAnOverrideReplacesAreNotChecked)
{
    ScratchFolder folder;
    auto file = std::make_unique<MarbekFile>();
    // With overrides set, the inf and nan below are never parsed as lengths, so they cannot stop
    // the reading.
    file->setHeaderLengthOverride(1.0);
    file->setFooterLengthOverride(0.5);
    file->setGapLengthOverride(2.0);
    readLoadFile(*file, markupFile("<LOAD format=1><HEADER headerLength=inf></HEADER>"
                                   "<FOOTER footerLength=nan></FOOTER></LOAD>"));
    EXPECT_EQ(file->getLoad(0)->getHeaderLength(), 1.0);
    EXPECT_EQ(file->getLoad(0)->getFooterLength(), 0.5);

    auto gapFile = std::make_unique<MarbekFile>();
    gapFile->setGapLengthOverride(2.0);
    const std::string endlessGap = markupFile("<LOAD format=1><GAP gapLength=inf></GAP></LOAD>");
    // No override reaches a markup GAP element, so its inf is still refused.
    EXPECT_EXIT(readLoadFile(*gapFile, endlessGap), testing::ExitedWithCode(1),
                exactly("Invalid gapLength inf found in load 1\n"));
}

TEST(LoadFileReader, EndMarkerFirstByteFollowsTheReadEndByteSetting)
{
    // One empty line numbered 1: bytes 01 00, then 13, then the two-byte end marker.
    const std::string tape = markupFile(
        "<LOAD format=1><DATA length=6><BASIC endByte=263><LINE number=1></LINE></BASIC>"
        "</DATA></LOAD>");
    ScratchFolder folder;
    // The command-line program always writes 0 ...
    auto sondrel = readNewFile(tape, false);
    EXPECT_EQ(dataOf(*sondrel->getLoad(0), 0, 5), (std::vector<unsigned char>{1, 0, 13, 0x00, 0xFF}));
    // ... the desktop program the low byte of the attribute.
    auto kettrin = readNewFile(tape, true);
    EXPECT_EQ(Inspect::endByte(*kettrin), 263);
    EXPECT_EQ(dataOf(*kettrin->getLoad(0), 0, 5), (std::vector<unsigned char>{1, 0, 13, 0x07, 0xFF}));
}

TEST(LoadFileReader, FormatTwoByteCountCoversTheProgramTwice)
{
    ScratchFolder folder;
    // "GOTO 10" takes 6 bytes: the line number, one token byte, '1', '0' and 13; the marker
    // follows at 6..7.
    auto file = readNewFile(markupFile(
        "<LOAD format=2><DATA length=3><BASIC><LINE number=10>GOTO 10</LINE></BASIC></DATA>"
        "</LOAD><LOAD format=1><DATA length=3><BASIC><LINE number=10>GOTO 10</LINE></BASIC>"
        "</DATA></LOAD><LOAD format=2><DATA length=20><BASIC></BASIC></DATA></LOAD>"));
    // The program ends at 8 (6 bytes and the marker).
    EXPECT_EQ(file->getLoad(0)->getByteCount(), 16);
    EXPECT_EQ(file->getLoad(1)->getByteCount(), 3);
    // An empty format-2 program ends at 2, twice that is 4, so the DATA length 20 stands. In all
    // three loads the count is the larger of the length and twice the program end, the latter for
    // format 2 only.
    EXPECT_EQ(file->getLoad(2)->getByteCount(), 20);
}

TEST(LoadFileReader, LineTextIsCutAtItsLimit)
{
    ScratchFolder folder;
    // 8000 characters are kept; the rest up to the next '<' is dropped.
    auto file = readNewFile(markupFile("<LOAD format=1><DATA length=0><BASIC><LINE number=1>" +
                                       std::string(8000, 'A') + "BBBB</LINE></BASIC></DATA></LOAD>"));
    const Load& load = *file->getLoad(0);
    // The text starts after the two line-number bytes and runs through 8001.
    EXPECT_EQ(load.data[2], 'A');
    EXPECT_EQ(load.data[8001], 'A');
    EXPECT_EQ(load.data[8002], 13);
    // The marker follows the line-end 13 directly; "BBBB" left no byte.
    EXPECT_EQ(dataOf(load, 8003, 2), (std::vector<unsigned char>{0x00, 0xFF}));
}

TEST(LoadFileReader, VerbosityTwoPrintsTheLengthLines)
{
    ScratchFolder folder;
    auto file = std::make_unique<MarbekFile>();
    testing::internal::CaptureStdout();
    // Verbosity 2 prints the length lines for both binary loads; the second has no GAP, so it
    // prints no gap line. The markup load read at verbosity 1 prints nothing.
    readLoadFile(*file, binaryTape, 2);
    readLoadFile(*file, markupFile("<LOAD format=1><DATA length=3></DATA></LOAD>"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "    Header length: 2.5 seconds \n"
              "    Load length: 5 bytes\n"
              "    Footer Length: 0.25 seconds\n"
              "    Gap Length: 1 seconds\n"
              "    Header length: 1 seconds \n"
              "    Load length: 0 bytes\n"
              "    Footer Length: 0.99 seconds\n");
}

// The picture of a load: 102 rows of 160 characters from the second half.
TEST(LoadFileReader, ScreenPictureOfAKnownLoad)
{
    ScratchFolder folder;
    // Length 5: the second half starts at 3. Its first bytes light the
    // pixels of bits 7, 5, 3, 1, 6, 4, 2, 0 from left to right.
    readNewFile(markupFile("<LOAD format=1 loadNumber=12><DATA length=5><HEX address=0002>"
                           "ff 3e 81 00 80 01 <CHAR>......</CHAR></HEX></DATA></LOAD>"));
    // The window starts at 3, so ff at 2 stays out. 3e is 00111110: bits 7,5,3,1,6,4,2,0 give
    // 0,1,1,1,0,1,1,0, that is " *** ** ". 81 lights only bits 7 and 0, the first and last pixels.
    std::string expected = " *** ** " "*      *" "        " "*       " "       *";
    expected += std::string(160 - expected.size(), ' ') + "\n";
    for (int row = 1; row < 102; ++row)
        expected += std::string(160, ' ') + "\n";
    EXPECT_EQ(readFile("screen_12.txt"), expected);

    // Every markup DATA writes it again, whatever the load's format.
    readNewFile(markupFile("<LOAD format=2 loadNumber=12><DATA length=0><HEX address=0000>"
                           "aa</HEX></DATA></LOAD>"));
    // With length 0 the window starts at 0. aa is 10101010: bits 7,5,3,1 are set and 6,4,2,0 are
    // clear, giving "****    ".
    std::string second = "****    ";
    second += std::string(152, ' ') + "\n";
    for (int row = 1; row < 102; ++row)
        second += std::string(160, ' ') + "\n";
    EXPECT_EQ(readFile("screen_12.txt"), second);
}

TEST(LoadFileReader, ScreenPictureOfAFullDataArea)
{
    ScratchFolder folder;
    // The longest DATA puts the window at 4096 .. 6135, inside the area.
    std::string hex = "<HEX address=17f7>80 00 00 01</HEX>";
    readNewFile(markupFile("<LOAD format=1 loadNumber=3><DATA length=8192>" + hex + "</DATA></LOAD>"));
    const std::string picture = readFile("screen_3.txt");
    // 102 rows of 160 pixels each with a newline; 20 bytes of 8 pixels make a row.
    ASSERT_EQ(picture.size(), 102u * 161u);
    // 0x17f7 - 4096 = 2039 = the last byte of row 101.
    EXPECT_EQ(picture.substr(101 * 161 + 152, 9), "*       \n");
}

// Wherever a valid file is cut, the reading ends with Error::endOfFile (or a
// refusal), never with a hang or a crash.
TEST(LoadFileReader, EveryCutOffFileEndsTheReading)
{
    ScratchFolder folder;
    // Every prefix from the empty string up to one byte short of the whole file is tried.
    for (const std::string* tape : {&markupTape, &binaryTape}) {
        for (std::size_t length = 0; length < tape->size(); ++length) {
            bool ended = false;
            // Refusals throw their line instead of exiting, so one can be caught and reported with
            // its cut length.
            setFatalNotifier(throwStop);
            try {
                readNewFile(tape->substr(0, length));
            } catch (const Error::endOfFile&) {
                ended = true;
            } catch (const std::string& line) {
                ADD_FAILURE() << "refused at " << length << ": " << line;
            }
            // Reset after each try so later tests get the normal exit behaviour back.
            setFatalNotifier(nullptr);
            EXPECT_TRUE(ended) << "cut at " << length;
        }
        // The whole file, uncut, must read without any exception.
        EXPECT_NO_THROW(readNewFile(*tape));
    }
}

// The fuzz target starts from these: they must be whole, valid files.
TEST(LoadFileReader, FuzzSeedsAreValidLoadFiles)
{
    // The seed folder is found two levels up from the test-data path, under fuzz/corpus.
    const std::filesystem::path seeds =
        std::filesystem::path(TAVRO_TEST_DATA).parent_path().parent_path() / "fuzz" / "corpus" /
        "LoadFileReaderFuzzer";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string tape = readFile(entry.path());
        ScratchFolder folder;
        std::unique_ptr<MarbekFile> file;
        ASSERT_NO_THROW(file = readNewFile(tape));
        EXPECT_GT(file->getLoadCount(), 0);
        ++count;
    }
    // At least four seeds must be present, so an empty or wrong folder fails rather than passing
    // with no cases.
    EXPECT_GE(count, 4);
}

TEST(LoadFileReader, NothingAfterTheRootEndTagIsRead)
{
    ScratchFolder folder;
    // An unclosed tag after the root end is never read, so it neither fails nor adds a load.
    auto file = readNewFile(markupFile("") + "<junk that is not read");
    EXPECT_EQ(file->getLoadCount(), 0);
}

}  // namespace
