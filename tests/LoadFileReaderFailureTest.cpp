/*
 * Death tests checking that the load-file reader refuses bad input by exiting with code 1 after
 * printing exactly one stated line on standard error. Each Refusal pairs a description, the whole
 * file text and that line. expectRefusals reads each file into a new MarbekFile inside
 * EXPECT_EXIT, within its own ScratchFolder. The helpers load, dataOf, basicOf and line build the
 * markup pieces, and markupFile wraps them in a root element, so errors inside it name TAVRO as
 * the parent. The cases cover syntax, size limits, unreadable numbers and unreadable input. One
 * companion test reads values that sit exactly at each limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ios>
#include <memory>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "loadfile/MarbekFile.h"
#include "tests/support/MarbekFileInspector.h"
#include "tests/support/ReadLoadFile.h"
#include "tests/support/TestFiles.h"

namespace {

// what labels the case in a failure report, and file is the complete text given to the reader.
struct Refusal {
    const char* what;
    std::string file;
    std::string message;  // the whole standard error output
};

void expectRefusals(const Refusal* begin, const Refusal* end)
{
    for (const Refusal* r = begin; r != end; ++r) {
        // Each case gets a fresh folder, so files one case writes are not seen by the next.
        ScratchFolder folder;
        // exactly() matches the whole standard error output, so any extra or missing line fails
        // the case.
        EXPECT_EXIT(readNewFile(r->file), testing::ExitedWithCode(1), exactly(r->message)) << r->what;
    }
}

// attributes must begin with a blank: load(" loadNumber=9", "") gives "<LOAD format=1
// loadNumber=9></LOAD>".
std::string load(const std::string& attributes, const std::string& content)
{
    return "<LOAD format=1" + attributes + ">" + content + "</LOAD>";
}

// length defaults to 16. dataOf("", 8193) gives "<LOAD format=1><DATA length=8193></DATA></LOAD>".
std::string dataOf(const std::string& content, int length = 16)
{
    return load("", "<DATA length=" + std::to_string(length) + ">" + content + "</DATA>");
}

// DATA length is 0, so the area the program takes comes from the BASIC lines alone. The format is
// a string so a case can ask for "2".
std::string basicOf(const std::string& lines, const char* format = "1")
{
    return "<LOAD format=" + std::string(format) + "><DATA length=0><BASIC>" + lines +
           "</BASIC></DATA></LOAD>";
}

std::string line(int number, const std::string& text)
{
    return "<LINE number=" + std::to_string(number) + ">" + text + "</LINE>";
}

// The failure lines of the file format, byte for byte.
TEST(LoadFileReaderFailure, MalformedFilesStopWithTheirLine)
{
    // Files without a root wrapper report OPEN as the parent. A format past int range is clamped
    // to 2147483647 rather than wrapping to 2. The load named in a message is its position in the
    // file, not its loadNumber.
    const Refusal refusals[] = {
        {"a leading processing instruction", "<?xml version=1?>" + markupFile(""),
         "Invalid Tag ?xml found for parent tag OPEN\n"},
        {"tag names compare with case", "<tavro format=2></tavro>",
         "Invalid Tag tavro found for parent tag OPEN\n"},
        {"an empty tag name outside DATA", markupFile("<>"),
         "Invalid Tag  found for parent tag TAVRO\n"},
        {"a tag under the wrong parent", markupFile(load("", "<HEX address=0></HEX>")),
         "Invalid Tag HEX found for parent tag LOAD\n"},
        {"a length element holds only its end tag",
         markupFile(load("", "<HEADER headerLength=1><DATA length=0></DATA></HEADER>")),
         "Invalid Tag DATA found for parent tag HEADER\n"},
        {"a CHAR holds only its text and end tag",
         markupFile(dataOf("<HEX address=0>01 02<CHAR>ab<X></CHAR></HEX>")),
         "Invalid Tag X found for parent tag CHAR\n"},
        {"a cut LINE text must be followed by its end tag",
         markupFile(basicOf(line(1, std::string(8000, 'A') + "<BR></BR>"))),
         "Invalid Tag BR found for parent tag LINE\n"},
        {"root format 3", "<TAVRO format=3></TAVRO>", "Invalid file format 3 found\n"},
        {"blanks around '=' make the format 0", "<TAVRO format = 2></TAVRO>",
         "Invalid file format 0 found\n"},
        {"a format beyond int does not wrap round", "<TAVRO format=4294967298></TAVRO>",
         "Invalid file format 2147483647 found\n"},
        {"load format 4, by its position in the file",
         markupFile(load(" loadNumber=9", "") + "<LOAD format=4 loadNumber=9></LOAD>"),
         "Invalid load format 4 found in load 2\n"},
        {"a quoted load format that is no format", markupFile("<LOAD format=\"x\"></LOAD>"),
         "Invalid load format 0 found in load 1\n"},
        {"an unknown tag inside DATA, by its own name",
         markupFile(dataOf("<HEXX address=0000>01</HEXX>")),
         "Invalid Tag HEXX found for parent tag DATA\n"},
        {"a tag inside DATA that belongs elsewhere",
         markupFile(dataOf("<HEX address=0>05</HEX><LINE number=1></LINE>")),
         "Invalid Tag LINE found for parent tag DATA\n"},
        {"a control character in a tag name is shown as '.'", markupFile("<LOAD\x01 format=1>"),
         "Invalid Tag LOAD. found for parent tag TAVRO\n"},
        {"a NAME end tag without its slash", markupFile("<NAME>x<NAME>"),
         "Tag NAME not properly ended: No slash found in end-tag\n"},
        {"a NAME end tag of another name", markupFile("<NAME>x</NAMX>"),
         "Tag NAME not properly ended: Found NAMX instead\n"},
        {"a NAME end tag without its bracket", markupFile("<NAME>x</NAME >"),
         "Tag NAME not properly ended: closing bracket found on end-tag\n"},
    };
    expectRefusals(std::begin(refusals), std::end(refusals));
}

// Input beyond the limits of the reader's buffers and of a load's data area.
TEST(LoadFileReaderFailure, EveryLimitHolds)
{
    // "<LOAD format=1 x=" is 17 characters. With 239 'y' and the closing '>' the tag is 257 long,
    // 255 of them between the brackets. Inserting one more 'y' after the prefix makes 256.
    const std::string tag255 = "<LOAD format=1 x=" + std::string(255 - 16, 'y') + ">";
    const Refusal refusals[] = {
        {"a tag of 256 characters", markupFile(tag255.substr(0, 17) + "y" + tag255.substr(17)),
         "Tag longer than 255 characters found for parent tag TAVRO\n"},
        {"a tag without an end", "<TAVRO format=2 " + std::string(10000, 'a'),
         "Tag longer than 255 characters found for parent tag OPEN\n"},
        {"an attribute value of 80 characters",
         markupFile(load(" loadNumber=" + std::string(80, '1'), "")),
         "Value of attribute loadNumber longer than 79 characters found in tag LOAD\n"},
        {"a NAME of 256 characters", markupFile("<NAME>" + std::string(256, 'n') + "</NAME>"),
         "Text longer than 255 characters found in tag NAME\n"},
        {"a DATA length over 8192", markupFile(dataOf("", 8193)),
         "Invalid data length 8193 found in load 1\n"},
        {"a negative DATA length", markupFile(load("", "") + dataOf("", -1)),
         "Invalid data length -1 found in load 2\n"},
        {"a binary DATA length over 8192",
         markupFile("<LOAD format=3>" + bytes({1}) + "<DATA>" + bytes({0x01, 0x20}) + "</DATA></LOAD>"),
         "Invalid data length 8193 found in load 1\n"},
        {"a HEX byte at 8192", markupFile(dataOf("<HEX address=1fff>01 02</HEX>")),
         "Hex byte at address 2000 beyond the data area found in load 1\n"},
        {"a HEX line far beyond the area", markupFile(dataOf("<HEX address=ffff>01</HEX>")),
         "Hex byte at address ffff beyond the data area found in load 1\n"},
        {"a BASIC line past the area",
         markupFile(basicOf(line(10, std::string(8000, 'A')) + line(20, std::string(200, 'A')))),
         "BASIC line 20 does not fit in the load's data area\n"},
        {"an end marker at 8191",
         markupFile(basicOf(line(10, std::string(8000, 'A')) + line(20, std::string(185, 'A')))),
         "BASIC end marker beyond the data area found in load 1\n"},
        {"an end marker at 8192",
         markupFile(basicOf(line(10, std::string(8000, 'A')) + line(20, std::string(186, 'A')))),
         "BASIC end marker beyond the data area found in load 1\n"},
        {"a format-2 program beyond half the area",
         markupFile(basicOf(line(10, std::string(4095, 'A')), "2")),
         "BASIC program longer than 4096 bytes found in format 2 load 1\n"},
    };
    // Each case is checked as its own death test.
    expectRefusals(std::begin(refusals), std::end(refusals));
}

TEST(LoadFileReaderFailure, ValuesAtTheLimitsAreRead)
{
    ScratchFolder folder;
    const std::string tag255 = "<LOAD format=1 x=" + std::string(255 - 16, 'y') + ">";
    ASSERT_EQ(tag255.size(), 257u);  // 255 characters between the brackets
    auto file = readNewFile(markupFile(
        tag255 + "</LOAD>" + load(" loadNumber=" + std::string(78, '0') + "7", "") + "<NAME>" +
        std::string(255, 'n') + "</NAME>" +
        load("", "<DATA length=8191><HEX address=1fff>ab</HEX></DATA>") +
        basicOf(line(10, std::string(8000, 'A')) + line(20, std::string(184, 'A'))) +
        basicOf(line(10, std::string(4091, 'A')), "2") + "<LOAD format=3>" + bytes({1}) +
        "<DATA>" + bytes({0xFF, 0x1F}) + std::string(8192, '\x11') + "</DATA></LOAD>" +
        basicOf(line(65279, "E"))));
    // The NAME element adds no load, so seven LOAD elements give seven loads.
    ASSERT_EQ(file->getLoadCount(), 7);
    EXPECT_EQ(file->getLoad(1)->getLoadNumber(), 7);
    // 8191 is address 0x1fff, the last byte of the area.
    EXPECT_EQ(file->getLoad(2)->data[8191], 0xAB);
    EXPECT_EQ(file->getLoad(3)->data[8190], 0x00);  // the marker fills the area
    EXPECT_EQ(file->getLoad(3)->data[8191], 0xFF);
    // A format-2 program of 2 + 4091 + 1 + 2 = 4096 bytes counts twice, giving 8192.
    EXPECT_EQ(file->getLoad(4)->getByteCount(), 8192);
    // Length 0x1FFF is odd, so the following byte is read too; it fills data[8191].
    EXPECT_EQ(file->getLoad(5)->getByteCount(), 8191);
    EXPECT_EQ(file->getLoad(5)->data[8191], 0x11);
    // The largest line number: its high byte FE is no end marker.
    const unsigned char* line65279 = file->getLoad(6)->data;
    // 65279 is 0xFEFF, stored low byte first as FF FE.
    EXPECT_EQ(std::vector<unsigned char>(line65279, line65279 + 6),
              (std::vector<unsigned char>{0xFF, 0xFE, 'E', 0x0D, 0x00, 0xFF}));
}

// Values that hold no number of their kind are refused, not guessed.
TEST(LoadFileReaderFailure, UnreadableValuesStopWithTheirLine)
{
    // A check sum is "0x" in lower case followed by hex digits, or the single character "0"; "00"
    // and "0X" are refused. Non-finite lengths such as inf, nan and 1e999 are refused. Control
    // characters in an echoed value print as '.'.
    const Refusal refusals[] = {
        {"a check sum with a capital X", markupFile(load(" checkSum=0X1F", "")),
         "Invalid checkSum 0X1F found in load 1\n"},
        {"a check sum without 0x", markupFile(load(" checkSum=1f", "")),
         "Invalid checkSum 1f found in load 1\n"},
        {"a check sum of two zeros", markupFile(load(" checkSum=00", "")),
         "Invalid checkSum 00 found in load 1\n"},
        {"a check sum without digits", markupFile(load(" checkSum=0x", "")),
         "Invalid checkSum 0x found in load 1\n"},
        {"a check sum with a sign", markupFile(load(" checkSum=0x-1", "")),
         "Invalid checkSum 0x-1 found in load 1\n"},
        {"a line end inside the value is shown as '.'", markupFile(load(" checkSum=0x\n5", "")),
         "Invalid checkSum 0x.5 found in load 1\n"},
        {"an address without a hex digit", markupFile(dataOf("<HEX address=zz>01</HEX>")),
         "Invalid address zz found in load 1\n"},
        {"an address with a sign", markupFile(dataOf("<HEX address=-1>01</HEX>")),
         "Invalid address -1 found in load 1\n"},
        {"a hex token without a hex digit", markupFile(dataOf("<HEX address=0010>01 zz</HEX>")),
         "Invalid hex byte zz found at address 0011 in load 1\n"},
        {"a hex token that is only a line end",
         markupFile(dataOf("<HEX address=0000>\n 01 02</HEX>")),
         "Invalid hex byte . found at address 0000 in load 1\n"},
        {"an endless header length", markupFile(load(" headerLength=inf", "")),
         "Invalid headerLength inf found in load 1\n"},
        {"a footer length that is no number",
         markupFile(load("", "") + load(" footerLength=nan", "")),
         "Invalid footerLength nan found in load 2\n"},
        {"an endless GAP element",
         markupFile(load("", "<GAP gapLength=1e999></GAP>")),
         "Invalid gapLength 1e999 found in load 1\n"},
    };
    // Each case is checked as its own death test.
    expectRefusals(std::begin(refusals), std::end(refusals));
}

// Mistakes in a hand-written file that would give a recording other than the
// one written are refused with a line naming the value and the load.
TEST(LoadFileReaderFailure, HandWrittenMistakesAreRefusedNotGuessed)
{
    // The bad value sits in the second LOAD, so the message must name load 2.
    const std::string two = markupFile(load("", "") + load(" headerLength=abc", ""));
    // Line numbers run 0..65279, since FF as high byte would read as the end marker. A check sum
    // takes at most two hex digits. A hex byte is one or two digits with no sign or 0x, and only
    // blanks split tokens. An address takes at most four digits. An empty HEX at 2000 gets its own
    // "Hex address" line rather than a "Hex byte" one.
    const Refusal refusals[] = {
        {"a negative leader", markupFile(load(" headerLength=-3", "")),
         "Invalid headerLength -3 found in load 1\n"},
        {"a leader that is no number", two, "Invalid headerLength abc found in load 2\n"},
        {"a footer with a unit", markupFile(load(" footerLength=1.5s", "")),
         "Invalid footerLength 1.5s found in load 1\n"},
        {"a negative gap", markupFile(load(" gapLength=-0.5", "")),
         "Invalid gapLength -0.5 found in load 1\n"},
        {"a negative HEADER element", markupFile(load("", "<HEADER headerLength=-1></HEADER>")),
         "Invalid headerLength -1 found in load 1\n"},
        {"a FOOTER element that is no number",
         markupFile(load("", "<FOOTER footerLength=x></FOOTER>")),
         "Invalid footerLength x found in load 1\n"},
        {"a line number beyond 16 bits", markupFile(basicOf(line(99999, "PRINT"))),
         "Invalid line number 99999 found in load 1\n"},
        // The machine reads a line number with the high byte FF as the end
        // of the program: the line and every one after it would vanish.
        {"line number 65280", markupFile(basicOf(line(10, "A") + line(65280, "END"))),
         "Invalid line number 65280 found in load 1\n"},
        {"line number 65535", markupFile(basicOf(line(65535, "END"))),
         "Invalid line number 65535 found in load 1\n"},
        {"a negative line number", markupFile(basicOf(line(-1, "PRINT"))),
         "Invalid line number -1 found in load 1\n"},
        {"a line number that is no number",
         markupFile(basicOf("<LINE number=ten>PRINT</LINE>")),
         "Invalid line number ten found in load 1\n"},
        {"a check sum of three digits", markupFile(load(" checkSum=0x1ff", "")),
         "Invalid checkSum 0x1ff found in load 1\n"},
        {"a check sum with a tail", markupFile(load(" checkSum=0x5az", "")),
         "Invalid checkSum 0x5az found in load 1\n"},
        {"two bytes run together", markupFile(dataOf("<HEX address=0000>0102 3</HEX>")),
         "Invalid hex byte 0102 found at address 0000 in load 1\n"},
        {"a byte of three digits", markupFile(dataOf("<HEX address=0000>01 1ff</HEX>")),
         "Invalid hex byte 1ff found at address 0001 in load 1\n"},
        {"a byte with a sign", markupFile(dataOf("<HEX address=0004>-1</HEX>")),
         "Invalid hex byte -1 found at address 0004 in load 1\n"},
        {"a byte with 0x", markupFile(dataOf("<HEX address=0000>0x1f</HEX>")),
         "Invalid hex byte 0x1f found at address 0000 in load 1\n"},
        {"bytes joined by a tab", markupFile(dataOf("<HEX address=0000>01\t02</HEX>")),
         "Invalid hex byte 01.02 found at address 0000 in load 1\n"},
        {"an address of five digits", markupFile(dataOf("<HEX address=12345>01</HEX>")),
         "Invalid address 12345 found in load 1\n"},
        {"an address past the area without bytes", markupFile(dataOf("<HEX address=2000></HEX>")),
         "Hex address 2000 beyond the data area found in load 1\n"},
        {"a data length that is no number", markupFile(load("", "<DATA length=abc></DATA>")),
         "Invalid data length abc found in load 1\n"},
        {"a data length with a tail", markupFile(load("", "<DATA length=16x></DATA>")),
         "Invalid data length 16x found in load 1\n"},
    };
    // Each case is checked as its own death test.
    expectRefusals(std::begin(refusals), std::end(refusals));
}

// A source that gives its text and then fails, as a file does whose device
// reports a read error part-way through.
class FailingAfterText : public std::streambuf {
public:
    // Holds the text that the first request returns.
    explicit FailingAfterText(std::string text) : text(std::move(text)) {}

protected:
    std::streamsize xsgetn(char* out, std::streamsize count) override
    {
        // Any request after the first throws, like a device that fails part-way through.
        if (given)
            throw std::ios_base::failure("read error");
        given = true;
        // If the request is shorter than the text, only count bytes are given and the rest never
        // arrives.
        const std::size_t size = std::min(text.size(), static_cast<std::size_t>(count));
        std::copy_n(text.begin(), size, out);
        return static_cast<std::streamsize>(size);
    }

private:
    std::string text;
    bool given = false;
};

// A file that opens but cannot be read is one that cannot be opened; a read
// error after part of it was read names the file too. Neither passes for
// the end of the input.
TEST(LoadFileReaderFailure, UnreadableInputStopsWithItsName)
{
    ScratchFolder folder;
    // A directory with the file's name: the failure to read it must come out as "Unable to open"
    // with the system's reason for EISDIR.
    std::filesystem::create_directory("tape.tvx");
    auto file = std::make_unique<MarbekFile>();
    char name[] = "tape.tvx";
    EXPECT_EXIT(file->open(name, "r", 0), testing::ExitedWithCode(1),
                exactly("Unable to open tape.tvx: " + reason(EISDIR) + "\n"));

    // The root tag followed by 8000 blanks, so the error comes before the root element is closed.
    FailingAfterText partWay(std::string("<TAVRO format=2>") + std::string(8000, ' '));
    // A read error after part of the file printed a line naming the file without a reason text,
    // and not the end-of-input handling.
    EXPECT_EXIT(MarbekFileInspector::readAll(*file, &partWay, "tape.tvx"),
                testing::ExitedWithCode(1), exactly("Unable to read tape.tvx\n"));
}

}  // namespace
