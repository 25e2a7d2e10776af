/*
 * Tests for MarbekFile, which reads and writes load files as a list of Load objects. They check
 * its default state; stripExtension and the name handling that open applies when writing; the open
 * modes; how reading adds every load of a file to the list; what close resets; the index checks of
 * getLoad; the cleanup of a half-written wave file; the truncation done by the text setters; and
 * the byte appenders. MarbekFileInspector reads and sets private state such as the tag stack,
 * counters and input stream, so the tests can check effects that the public interface does not
 * show. Missing files, bad modes and overlong names end the process with code 1, which the death
 * tests catch.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "loadfile/ByteValues.h"
#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"
#include "tests/support/MarbekFileInspector.h"
#include "tests/support/FolderEntries.h"
#include "tests/support/TestFiles.h"

namespace {

using Inspect = MarbekFileInspector;

// The object is large (the encoder's wave buffer, the two tables): keep it
// off the test's stack.
std::unique_ptr<MarbekFile> newFile() { return std::make_unique<MarbekFile>(); }

// A caller's name buffer, as open and stripExtension change it in place.
std::vector<char> nameBuffer(const std::string& text)
{
    // open and stripExtension write into the buffer they are given, so each case needs its own
    // writable, null-terminated copy rather than a string literal.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

TEST(MarbekFile, NewObjectHasItsDefaults)
{
    auto file = newFile();
    EXPECT_EQ(file->getFormatTwoLimit(), 2);
    EXPECT_EQ(file->getMinHalfCycle(), 0);
    EXPECT_EQ(file->getHeaderLengthOverride(), -1.0);
    EXPECT_EQ(file->getFooterLengthOverride(), -1.0);
    EXPECT_EQ(file->getGapLengthOverride(), -1.0);
    EXPECT_EQ(file->getLoadCount(), 0);
    EXPECT_EQ(file->getVerbosity(), 0);
    EXPECT_EQ(file->getFileFormat(), 0);
    EXPECT_EQ(file->getRenderScreens(), 0);
    EXPECT_EQ(file->getBasicLoadCount(), 0);
    EXPECT_EQ(file->getBasicPosition(), 0);
    EXPECT_EQ(file->isBasic(), 0);
    EXPECT_FALSE(file->getReadEndByte());
    EXPECT_STREQ(Inspect::name(*file), "");
    EXPECT_STREQ(Inspect::baseName(*file), "");
    EXPECT_FALSE(Inspect::openForWrite(*file));
    EXPECT_TRUE(Inspect::tagStack(*file).empty());
    EXPECT_FALSE(Inspect::input(*file).is_open());
    // The getters must overwrite the caller's "x", which shows that an unset name yields an empty
    // string rather than leaving the buffer untouched.
    char text[MarbekFile::textSize] = "x";
    file->getBitmapFileName(text);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "x");
    file->getOutputFileName(text);
    EXPECT_STREQ(text, "");
}

TEST(MarbekFile, StripExtension)
{
    struct Case {
        const char* name;
        const char* extension;
        const char* expected;
    };
    // The match ignores case and applies only at the end of the name. A name shorter than the
    // extension, one without the dot ("xbin"), or one whose extension sits in the middle is left
    // as it is. The empty name also stays empty.
    const Case cases[] = {
        {"tape.WAV", ".wav", "tape"},       {"tape.wav.bin", ".bin", "tape.wav"},
        {"ab", ".bin", "ab"},               {"tape", ".wav", "tape"},
        {"x.TvX", ".tvx", "x"},             {"a.bin", ".bin", "a"},
        {"abcd", ".bin", "abcd"},           {"xbin", ".bin", "xbin"},
        {"tape.bin.wav", ".bin", "tape.bin.wav"}, {"", ".wav", ""},
    };
    for (const Case& c : cases) {
        std::vector<char> name = nameBuffer(c.name);
        stripExtension(name.data(), c.extension);
        EXPECT_STREQ(name.data(), c.expected) << c.name << " without " << c.extension;
    }
}

TEST(MarbekFile, StripExtensionRefusesANameThatIsOnlyTheExtension)
{
    for (const char* only : {".BIN", ".bin", ".Wav"}) {
        std::vector<char> name = nameBuffer(only);
        const char* extension = only[1] == 'W' ? ".wav" : ".bin";
        // A name made only of the extension would leave nothing. The call throws instead, and the
        // test checks that the buffer is unchanged.
        EXPECT_THROW(stripExtension(name.data(), extension), Error::badOutputFileName) << only;
        EXPECT_STREQ(name.data(), only);
    }
}

TEST(MarbekFile, OpenForWritingCutsBinThenTvx)
{
    struct Case {
        const char* given;
        const char* base;
    };
    // ".bin" is cut first and ".tvx" second, so "x.tvx.bin" loses both. In "x.bin.tvx" the ".bin"
    // is not at the end when its turn comes, so only ".tvx" goes. ".wav" is never cut.
    const Case cases[] = {
        {"x.tvx.bin", "x"}, {"x.bin.tvx", "x.bin"}, {"tape.TVX", "tape"},
        {"tape", "tape"},   {"tape.wav", "tape.wav"},
    };
    for (const Case& c : cases) {
        auto file = newFile();
        std::vector<char> name = nameBuffer(c.given);
        EXPECT_EQ(file->open(name.data(), "w", 2), 0);
        EXPECT_STREQ(name.data(), c.base) << c.given;  // the caller's buffer changes too
        EXPECT_STREQ(Inspect::baseName(*file), c.base) << c.given;
        EXPECT_EQ(file->getVerbosity(), 2);
        EXPECT_TRUE(Inspect::openForWrite(*file));
        ASSERT_EQ(Inspect::tagStack(*file).size(), 1u);
        EXPECT_EQ(Inspect::tagStack(*file).front().tag, "OPEN");
    }
}

TEST(MarbekFile, EveryOpenForWritingPushesOneMoreOpenEntry)
{
    auto file = newFile();
    std::vector<char> name = nameBuffer("tape");
    file->open(name.data(), "w", 0);
    file->close();
    file->open(name.data(), "w", 0);
    // close does not pop the OPEN entry, so a second open for writing leaves two entries on the
    // stack.
    EXPECT_EQ(Inspect::tagStack(*file).size(), 2u);
    EXPECT_TRUE(Inspect::openForWrite(*file));
}

TEST(MarbekFile, OpenForWritingPassesOnANameThatIsOnlyAnExtension)
{
    // ".tvx.bin" loses ".bin" and is then left as just ".tvx", so it throws as well. In every case
    // the object stays unopened and no tag is pushed.
    for (const char* given : {".bin", ".TVX", ".tvx.bin"}) {
        auto file = newFile();
        std::vector<char> name = nameBuffer(given);
        EXPECT_THROW(file->open(name.data(), "w", 0), Error::badOutputFileName) << given;
        EXPECT_FALSE(Inspect::openForWrite(*file));
        EXPECT_TRUE(Inspect::tagStack(*file).empty());
    }
}

TEST(MarbekFile, OpenForWritingKeepsRoomForTheExtensionInTheNameFields)
{
    // The writer adds ".tvx" or ".bin" to the base name: 251 characters fit.
    auto file = newFile();
    // 251 characters plus the four-character extension make 255, the most that a 256-byte field
    // holds with its terminator.
    std::vector<char> fits = nameBuffer(std::string(251, 'a') + ".tvx");
    file->open(fits.data(), "w", 0);
    EXPECT_EQ(std::strlen(Inspect::baseName(*file)), 251u);

    std::string tooLong(252, 'a');
    std::vector<char> name = nameBuffer(tooLong + ".bin");
    EXPECT_EXIT(newFile()->open(name.data(), "w", 0), testing::ExitedWithCode(1),
                "^Load file name too long: " + tooLong + "\n$");
    // A name with no extension is measured whole. The message repeats the name as given.
    std::vector<char> huge = nameBuffer(std::string(5000, 'b'));
    EXPECT_EXIT(newFile()->open(huge.data(), "w", 0), testing::ExitedWithCode(1),
                "^Load file name too long: b+\n$");
}

TEST(MarbekFile, OpenRefusesOtherModesAndMissingFiles)
{
    ScratchFolder folder;
    writeFile("there.tvx", std::string("<TAVRO>"));
    struct Case {
        const char* name;
        const char* mode;
        const char* message;
    };
    // Only "r" and "w" are accepted; upper case, combined and empty modes all exit. A file that
    // cannot be opened exits with the system error text, and the empty name is treated the same
    // way.
    const Case cases[] = {
        {"there.tvx", "a", "^Invalid open mode for MarbekFile there.tvx\n$"},
        {"there.tvx", "rw", "^Invalid open mode for MarbekFile there.tvx\n$"},
        {"there.tvx", "R", "^Invalid open mode for MarbekFile there.tvx\n$"},
        {"there.tvx", "", "^Invalid open mode for MarbekFile there.tvx\n$"},
        {"missing.tvx", "r", "^Unable to open missing.tvx: No such file or directory\n$"},
        {"", "r", "^Unable to open : No such file or directory\n$"},
    };
    for (const Case& c : cases) {
        std::vector<char> name = nameBuffer(c.name);
        EXPECT_EXIT(newFile()->open(name.data(), c.mode, 0), testing::ExitedWithCode(1), c.message)
            << "mode '" << c.mode << "' on " << c.name;
    }
}

TEST(MarbekFile, OpenForReadingStartsAtTheFirstByteAndCloseEndsIt)
{
    // Opening for reading reads the whole file: each file holds one load
    // whose number tells which file was read from its start.
    ScratchFolder folder;
    writeFile("first.tvx", std::string("<TAVRO format=2><LOAD format=1 loadNumber=1></LOAD></TAVRO>"));
    writeFile("second.tvx", std::string("<TAVRO format=2><LOAD format=1 loadNumber=2></LOAD></TAVRO>"));
    auto file = newFile();
    std::vector<char> first = nameBuffer("first.tvx");
    EXPECT_EQ(file->open(first.data(), "r", 1), 0);
    EXPECT_EQ(file->getVerbosity(), 1);
    std::ifstream& input = Inspect::input(*file);
    ASSERT_TRUE(input.is_open());
    ASSERT_EQ(file->getLoadCount(), 1);
    EXPECT_EQ(file->getLoad(0)->getLoadNumber(), 1);

    // A second file opened without a close in between is read from its start.
    std::vector<char> second = nameBuffer("second.tvx");
    // Loads are appended rather than replaced, so the count grows with each file read: 1, then 2,
    // then 3.
    file->open(second.data(), "r", 1);
    ASSERT_EQ(file->getLoadCount(), 2);
    EXPECT_EQ(file->getLoad(1)->getLoadNumber(), 2);

    file->close();
    // The stream reference was taken before close, so this shows that close closes the same stream
    // object rather than replacing it.
    EXPECT_FALSE(input.is_open());
    file->open(first.data(), "r", 1);
    ASSERT_EQ(file->getLoadCount(), 3);
    EXPECT_EQ(file->getLoad(2)->getLoadNumber(), 1);
}

TEST(MarbekFile, CloseOnlyResetsTheCountersWhenNothingIsOpen)
{
    auto file = newFile();
    file->setBasicLoadCount(3);
    file->setName("kept");
    // The counters are set by hand because nothing is open to set them. close must zero them, both
    // the first time and after they are set again.
    Inspect::setCounters(*file, 4, 9);
    file->close();
    EXPECT_EQ(Inspect::loadsRead(*file), 0);
    EXPECT_EQ(Inspect::loadCounter(*file), 0);
    Inspect::setCounters(*file, 1, 2);
    file->close();
    EXPECT_EQ(Inspect::loadsRead(*file), 0);
    EXPECT_EQ(Inspect::loadCounter(*file), 0);
    // Everything else survives close: the BASIC load count, the name, the load list and the empty
    // tag stack.
    EXPECT_EQ(file->getBasicLoadCount(), 3);
    EXPECT_STREQ(Inspect::name(*file), "kept");
    EXPECT_EQ(file->getLoadCount(), 0);
    EXPECT_TRUE(Inspect::tagStack(*file).empty());
}

TEST(MarbekFile, GetLoadChecksTheIndex)
{
    auto file = newFile();
    // An empty list has no valid index, not even 0.
    EXPECT_THROW(file->getLoad(0), Error::badLoadNumber);
    EXPECT_THROW(file->getLoad(-1), Error::badLoadNumber);

    std::deque<Load>& loads = Inspect::loads(*file);
    for (int number = 1; number <= 3; ++number) {
        loads.emplace_back();
        loads.back().setLoadNumber(number);
    }
    EXPECT_EQ(file->getLoadCount(), 3);
    EXPECT_EQ(file->getLoad(0)->getLoadNumber(), 1);
    EXPECT_EQ(file->getLoad(2)->getLoadNumber(), 3);
    // getLoad returns the address of the stored element in the deque, not a copy.
    EXPECT_EQ(file->getLoad(2), &loads.back());
    EXPECT_THROW(file->getLoad(3), Error::badLoadNumber);
    EXPECT_THROW(file->getLoad(-1), Error::badLoadNumber);
}

TEST(MarbekFile, DestroyingTheObjectDropsAnUnfinishedWaveFile)
{
    // writeWav closes its recording itself; one still open when the object
    // goes (a fault unwinding past it) is no recording and leaves no file.
    ScratchFolder folder;
    {
        auto file = newFile();
        // The writer is opened and written to directly, without writeWav, to leave an unfinished
        // recording open when the object goes out of scope.
        TapeWriter& writer = Inspect::tapeEncoder(*file).writer;
        ASSERT_EQ(writer.openOutput("out.wav", 22050, 8, 1), 0);
        for (int i = 0; i < 10; ++i)
            writer.writeLevel(100);
    }
    // After the object is destroyed, the folder must hold no file at all, not even an empty or
    // partial out.wav.
    EXPECT_TRUE(folderEntries().empty());
}

TEST(MarbekFile, TextSettersKeepAtMost255Characters)
{
    auto file = newFile();
    char out[MarbekFile::textSize];
    const std::string exact(255, 'n');
    const std::string longer = std::string(255, 'm') + "beyond the field";

    file->setName(exact.c_str());
    EXPECT_EQ(Inspect::name(*file), exact);
    file->setName(longer.c_str());
    // Any characters past the 255th are dropped without error.
    EXPECT_EQ(Inspect::name(*file), longer.substr(0, 255));

    file->setBitmapFileName(exact.c_str());
    file->getBitmapFileName(out);
    EXPECT_EQ(std::string(out), exact);
    file->setBitmapFileName(longer.c_str());
    file->getBitmapFileName(out);
    EXPECT_EQ(std::string(out), longer.substr(0, 255));
    // A short name set after a long one replaces it completely, with no tail of the old text left
    // behind.
    file->setBitmapFileName("screen.bmp");
    file->getBitmapFileName(out);
    EXPECT_STREQ(out, "screen.bmp");
}

TEST(MarbekFile, AppendersStoreAtTheRunningLength)
{
    unsigned char buffer[16] = {};
    int length = 0;
    appendString(buffer, length, "<D>");
    // Words are stored low byte first, so 0x1234 becomes 0x34 then 0x12, and -1 becomes 0xFF 0xFF.
    appendWord(buffer, length, 0x1234);
    appendByte(buffer, length, 0xFE);
    appendWord(buffer, length, -1);
    appendString(buffer, length, "");
    const unsigned char expected[] = {'<', 'D', '>', 0x34, 0x12, 0xFE, 0xFF, 0xFF};
    // Each appender advances length by the bytes it wrote. The empty string adds none, so the
    // total is 3 + 2 + 1 + 2 = 8.
    ASSERT_EQ(length, 8);
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
    EXPECT_EQ(buffer[8], 0);
}

}  // namespace
