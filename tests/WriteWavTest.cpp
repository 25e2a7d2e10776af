// Writing loads as tape audio: the signal of each load format, the check-sum
// check and repair, the screen bitmap, and the recording byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "loadfile/ByteValues.h"
#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"
#include "tests/support/LoadFileText.h"
#include "tests/support/MarbekFileInspector.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TapeSignal.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;
using namespace LoadFileText;
using TapeSignal::checkSumOf;
using TapeSignal::loadBits;
using TapeSignal::toneBits;

namespace {

using Bytes = std::vector<unsigned char>;

struct Converted {
    std::string out;
    std::string err;
    Bytes wav;
    Bytes firstLoad;  // the data of the list's first load afterwards
};

// Reads the load file text and writes it as out.wav at 22050 Hz, 8-bit mono.
Converted convert(const std::string& loadFile, int verbosity,
                  const std::string& bitmap = std::string())
{
    writeFile("in.tvx", loadFile);
    Converted result;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        auto file = std::make_unique<MarbekFile>();
        file->setBitmapFileName(bitmap.c_str());
        char name[] = "in.tvx";
        file->open(name, "r", verbosity);
        file->writeWav("out", 22050, 8, 1);
        if (file->getLoadCount() > 0)
            result.firstLoad.assign(file->getLoad(0)->data, file->getLoad(0)->data + Load::dataSize);
    }
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    result.wav = readBytes("out.wav");
    return result;
}

// The halves (first, second) of a tape pair given as values.
void halvesOf(unsigned char first, unsigned char second, unsigned char& x, unsigned char& y)
{
    interleaveBits(reverseBits(first), reverseBits(second), &x, &y);
}

// The data of an interleaved load whose tape bytes are `tape` (values, an
// even number): halves of h = tape.size() / 2 bytes.
Bytes interleavedData(const Bytes& tape)
{
    std::size_t h = tape.size() / 2;
    Bytes data(tape.size());
    for (std::size_t k = 0; k < h; ++k)
        halvesOf(tape[2 * k], tape[2 * k + 1], data[k], data[h + k]);
    return data;
}

const std::string okHead = "Creating audio file out.wav\n  Processing load 1\n";

std::string repairLines(int computed, int stored)
{
    char text[100];
    std::snprintf(text, sizeof text, "Calculated Checksum = %x - Read Checksum = %x\n", computed,
                  stored);
    return std::string(text) + "Repairing checksum\n";
}

}  // namespace

// Formats 1 and 2 hold data bytes and keep the check sum apart; format 3
// keeps it (and an odd count's filler) inside its data. Each case gives the
// tape bytes that must come out, as values, with the check sum computed by
// hand from the data bytes.
TEST(WriteWav, CheckSumsAndLastPairs)
{
    const Bytes one = {0x01};
    const Bytes two = {0x01, 0x02};
    // Format 2: tape values 0x31, 0xC4, 0x09 (odd count 3); the second half's
    // last byte mixes into the last data byte.
    const Bytes f2Tape3 = {0x31, 0xC4, 0x09, checkSumOf({0x31, 0xC4, 0x09})};
    const Bytes f2Data3 = interleavedData(f2Tape3);
    const Bytes f2Tape2 = {0x31, 0xC4, checkSumOf({0x31, 0xC4}), 0xFF};
    const Bytes f2Data2 = interleavedData({0x31, 0xC4});
    // Format 3: data bytes 0x31, 0xC4, then the check sum and a filler 0x00.
    const unsigned char f3Sum = checkSumOf({0x31, 0xC4});
    const Bytes f3Odd = interleavedData({0x31, 0xC4, f3Sum, 0x00});
    const Bytes f3OddBad = interleavedData({0x31, 0xC4, 0x77, 0x00});
    const Bytes f3Even = interleavedData({0x31, checkSumOf({0x31})});

    struct Case {
        const char* name;
        std::string load;
        std::string err;
        Bytes tape;
        bool odd;
    };
    auto f1 = [](const Bytes& data, int checkSum) {
        Markup load;
        load.checkSum = checkSum;
        load.length = static_cast<int>(data.size());
        load.body = data.empty() ? "" : hexLine(0, data);
        return markupLoad(load);
    };
    auto f2 = [](const Bytes& data, int length, int checkSum) {
        Markup load;
        load.format = 2;
        load.checkSum = checkSum;
        load.length = length;
        load.body = hexLine(0, data);
        return markupLoad(load);
    };
    const std::vector<Case> cases = {
        // The check sums of format 1 by hand: 0xFF - 0xA5 = 0x5A; less 0x01
        // is 0x59; less 0x01 and 0x02 is 0x57.
        {"format 1, no data", f1({}, 0x5A), "", {0x5A, 0xFF}, true},
        {"format 1, wrong sum", f1({}, 0x12), repairLines(0x5A, 0x12), {0x5A, 0xFF}, true},
        {"format 1, odd count", f1(one, 0x59), "", {0x01, 0x59}, false},
        {"format 1, even count", f1(two, 0x57), "", {0x01, 0x02, 0x57, 0xFF}, true},
        {"format 1, odd count, wrong sum", f1(one, 0x00), repairLines(0x59, 0x00), {0x01, 0x59},
         false},
        {"format 2, odd count", f2(f2Data3, 3, f2Tape3[3]), "", f2Tape3, false},
        {"format 2, even count", f2(f2Data2, 2, f2Tape2[2]), "", f2Tape2, true},
        {"format 2, wrong sum", f2(f2Data2, 2, 0x00), repairLines(f2Tape2[2], 0x00), f2Tape2, true},
        {"format 3, odd count keeps its filler", binaryLoad(1, 1, 1, f3Odd, 3), "",
         {0x31, 0xC4, f3Sum, 0x00}, true},
        {"format 3, odd count, wrong sum", binaryLoad(1, 1, 1, f3OddBad, 3),
         repairLines(f3Sum, 0x77), {0x31, 0xC4, f3Sum, 0xFF}, true},
        {"format 3, even count", binaryLoad(1, 1, 1, f3Even, 2), "", {0x31, checkSumOf({0x31})},
         false},
        {"format 3, no bytes: no pair, no check", binaryLoad(1, 1, 1, {}, 0), "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        Converted run = convert(tavroFile({c.load}), 1);
        // The OK line shows the check sum the tape carries.
        std::string out;
        if (c.err.empty() && !c.tape.empty()) {
            char line[40];
            unsigned char sum = c.odd ? c.tape[c.tape.size() - 2] : c.tape.back();
            std::snprintf(line, sizeof line, "    Checksum %x is OK!\n", sum);
            out = line;
        }
        EXPECT_EQ(run.out, okHead + out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(TapeSignal::bitsOf(run.wav), loadBits(toneBits(0.01), c.tape, c.odd, toneBits(0.01)));
    }
}

TEST(WriteWav, RepairsAreReportedWhenSilent)
{
    ScratchFolder folder;
    Markup load;
    load.checkSum = 0x12;
    Converted run = convert(tavroFile({markupLoad(load)}), 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, repairLines(0x5A, 0x12));
}

// A hand-made recording of the smallest load: an empty format-1 load with a
// leader and footer of 1 ms, at 22050 Hz, 8-bit mono. 1 ms is 22.05 bytes;
// two 1 bits (2 x 14 + 1 = 29 bytes) are the fewest that reach it.
TEST(WriteWav, SmallestRecordingByteForByte)
{
    ScratchFolder folder;
    Markup load;
    load.header = 0.001;
    load.footer = 0.001;
    load.checkSum = 0x5A;
    Converted run = convert(tavroFile({markupLoad(load)}), 0);

    // leader, 0 A5 1, 0 5A 1, end marker 1, filler FF 1, footer
    const std::string bits = "11" "0" "10100101" "1" "0" "01011010" "1" "1" "11111111" "1" "11";
    Bytes samples;
    for (char bit : bits) {
        if (bit == '1') {
            samples.insert(samples.end(), 7, 0x00);
            samples.insert(samples.end(), 7, 0xF2);
        } else {
            samples.insert(samples.end(), 3, 0x00);
            samples.push_back(0x78);
            samples.insert(samples.end(), 3, 0xF2);
        }
    }
    ASSERT_EQ(samples.size(), 406u);  // 10 zeros of 7 samples, 24 ones of 14
    Bytes expected = {
        'R', 'I', 'F', 'F', 0xBA, 0x01, 0x00, 0x00,  // 406 + 36
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,  // fmt size, PCM, mono
        0x22, 0x56, 0x00, 0x00, 0x22, 0x56, 0x00, 0x00,  // 22050 Hz, 22050 bytes/s
        0x01, 0x00, 0x08, 0x00, 'd', 'a', 't', 'a',      // block 1, 8 bits
        0x96, 0x01, 0x00, 0x00,                          // 406
    };
    expected.insert(expected.end(), samples.begin(), samples.end());
    EXPECT_EQ(run.wav, expected);
}

TEST(WriteWav, DefaultLengthsAndLoadsInOrder)
{
    ScratchFolder folder;
    Markup first;
    first.number = 7;
    first.header = 1.0;
    first.footer = 0.25;
    first.gap = 0.01;
    first.checkSum = 0x5A;
    Markup second = first;
    second.number = 3;
    second.gap = 0;
    second.checkSum = 0x59;
    second.length = 1;
    second.body = hexLine(0, {0x01});

    writeFile("in.tvx", tavroFile({markupLoad(first), markupLoad(second)}));
    testing::internal::CaptureStdout();
    auto file = std::make_unique<MarbekFile>();
    char name[] = "in.tvx";
    file->open(name, "r", 1);
    file->writeWav("out.WAV", 22050, 8, 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Creating audio file out.wav\n"
              "  Processing load 1\n    Checksum 5a is OK!\n"
              "  Processing load 2\n    Checksum 59 is OK!\n");
    // The list holds the loads in their order, unchanged.
    ASSERT_EQ(file->getLoadCount(), 2);
    EXPECT_EQ(file->getLoad(0)->getLoadNumber(), 7);
    EXPECT_EQ(file->getLoad(1)->getLoadNumber(), 3);
    file.reset();

    std::vector<TapeSignal::DecodedLoad> loads =
        TapeSignal::decodeLoads(TapeSignal::bitsOf(readBytes("out.wav")));
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].leader, 1575);
    EXPECT_EQ(loads[0].bytes, Bytes{0x5A});
    EXPECT_EQ(loads[0].trailingOnes, 9 + 394);  // filler FF, its stop bit, footer
    EXPECT_EQ(loads[0].silence, 220);           // (int)(22050 x 0.01)
    EXPECT_EQ(loads[1].leader, 1575);
    EXPECT_EQ(loads[1].bytes, (Bytes{0x01, 0x59}));
    EXPECT_EQ(loads[1].trailingOnes, 394 - 1);  // the footer's first bit is the end marker
}

TEST(WriteWav, EmptyLoadFileWritesAnEmptyRecording)
{
    ScratchFolder folder;
    Converted run = convert(tavroFile({}), 1);
    EXPECT_EQ(run.out, "Creating audio file out.wav\n");
    const Bytes header = {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                          0x10, 0, 0, 0, 0x01, 0, 0x01, 0, 0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0,
                          0x01, 0, 0x08, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    EXPECT_EQ(run.wav, header);
}

TEST(WriteWavDeathTest, OutputNameThatIsOnlyTheExtension)
{
    ScratchFolder folder;
    writeFile("in.tvx", tavroFile({}));
    MarbekFile file;
    char name[] = "in.tvx";
    file.open(name, "r", 0);
    EXPECT_THROW(file.writeWav(".Wav", 22050, 8, 1), Error::badOutputFileName);
    EXPECT_FALSE(fs::exists(".wav"));
}

// Loads put straight into the list, for counts that no load file read in
// gives.
namespace {

Load plainLoad(int format, int byteCount)
{
    Load load;
    load.setFormat(format);
    load.setByteCount(byteCount);
    load.setHeaderLength(0.01);
    load.setFooterLength(0.01);
    load.setGapLength(0.01);
    unsigned state = 7;
    for (unsigned char& byte : load.data) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return load;
}

}  // namespace

// The pairs of the largest loads end at the last byte of the data area.
TEST(WriteWav, LargestLoadsStayInsideTheDataArea)
{
    ScratchFolder folder;
    const std::vector<std::pair<int, int>> loads = {{1, 8192}, {1, 8191}, {2, 8192},
                                                    {2, 8191}, {3, 8192}, {3, 8191}};
    testing::internal::CaptureStderr();  // most of these check sums get repaired
    {
        auto file = std::make_unique<MarbekFile>();
        for (auto [format, count] : loads)
            MarbekFileInspector::loads(*file).push_back(plainLoad(format, count));
        file->writeWav("out", 22050, 8, 1);
    }
    testing::internal::GetCapturedStderr();

    std::vector<TapeSignal::DecodedLoad> decoded =
        TapeSignal::decodeLoads(TapeSignal::bitsOf(readBytes("out.wav")));
    ASSERT_EQ(decoded.size(), loads.size());
    for (std::size_t i = 0; i < loads.size(); ++i) {
        auto [format, count] = loads[i];
        // Data bytes and the check sum; format 3 counts its check sum.
        EXPECT_EQ(decoded[i].bytes.size(), static_cast<std::size_t>(format == 3 ? count : count + 1));
    }
    const Load first = plainLoad(1, 8192);
    Bytes expected(first.data, first.data + Load::dataSize);
    expected.push_back(checkSumOf(expected));
    EXPECT_EQ(decoded[0].bytes, expected);
}

TEST(WriteWavDeathTest, ByteCountOutsideTheDataAreaIsRefused)
{
    ScratchFolder folder;
    for (int count : {8193, -1}) {
        EXPECT_EXIT(
            {
                MarbekFile file;
                MarbekFileInspector::loads(file).push_back(plainLoad(1, 0));
                MarbekFileInspector::loads(file).push_back(plainLoad(2, count));
                file.writeWav("out", 22050, 8, 1);
            },
            testing::ExitedWithCode(1),
            "^Load 2 has a byte count of " + std::to_string(count) +
                ", outside the data area of 8192 bytes\n$");
        EXPECT_FALSE(fs::exists("out.wav"));  // refused before anything is written
    }
}

// Lengths that no recording can hold would otherwise keep the writer going
// until the disk is full; they are refused before the file is created.
TEST(WriteWavDeathTest, RecordingTooLongIsRefused)
{
    ScratchFolder folder;
    struct Case {
        const char* name;
        double header, gap;
        int loads, rate, bits, channels;
    };
    const Case cases[] = {
        {"endless leader", 1e30, 0, 1, 22050, 8, 1},
        {"infinite gap", 0.01, std::numeric_limits<double>::infinity(), 1, 22050, 8, 1},
        // 3 x 4100 s of 176400 bytes: past 2^31 bytes only all together
        {"loads together", 0.01, 4100, 3, 44100, 16, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                MarbekFile file;
                for (int i = 0; i < c.loads; ++i) {
                    Load load = plainLoad(1, 0);
                    load.setHeaderLength(c.header);
                    load.setGapLength(c.gap);
                    MarbekFileInspector::loads(file).push_back(load);
                }
                file.writeWav("out", c.rate, c.bits, c.channels);
            },
            testing::ExitedWithCode(1),
            "^The loads' lengths make a recording longer than the 2147483647 bytes of a "
            "\\.wav file\n$");
        EXPECT_FALSE(fs::exists("out.wav"));
    }
}

// ---------------------------------------------------------------------------
// The screen bitmap

namespace {

// A one-bit bitmap file, bottom-up rows padded to 4 bytes; `lit` lists the
// pixels of palette index 0, every other pixel has index 1.
Bytes oneBitBitmap(int width, int height, const std::vector<std::pair<int, int>>& lit)
{
    const int rowBytes = (width + 31) / 32 * 4;
    const int pixelBytes = rowBytes * height;
    const int offset = 14 + 40 + 8;
    Bytes file(static_cast<std::size_t>(offset + pixelBytes), 0);
    auto put = [&](int at, unsigned value, int size) {
        for (int i = 0; i < size; ++i)
            file[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<unsigned>(file.size()), 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, static_cast<unsigned>(width), 4);
    put(22, static_cast<unsigned>(height), 4);
    put(26, 1, 2);   // planes
    put(28, 1, 2);   // bits per pixel
    put(34, static_cast<unsigned>(pixelBytes), 4);
    put(46, 2, 4);   // colours used
    put(54, 0x000000, 4);  // palette: index 0 black, 1 white
    put(58, 0xFFFFFF, 4);
    for (int y = 0; y < height; ++y) {
        int row = offset + (height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x)
            file[static_cast<std::size_t>(row + x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    for (auto [x, y] : lit) {
        int row = offset + (height - 1 - y) * rowBytes;
        file[static_cast<std::size_t>(row + x / 8)] &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
    }
    return file;
}

// The data halves of a format-2 load read back from its tape bytes.
Bytes secondHalfOnTape(const Bytes& wav, int byteCount)
{
    std::vector<TapeSignal::DecodedLoad> loads = TapeSignal::decodeLoads(TapeSignal::bitsOf(wav));
    EXPECT_EQ(loads.size(), 1u);
    if (loads.empty())
        return {};
    const Bytes& tape = loads[0].bytes;
    const std::size_t half = static_cast<std::size_t>(byteCount + 1) / 2;
    Bytes second(half);
    for (std::size_t k = 0; k < half && 2 * k + 1 < tape.size(); ++k) {
        unsigned char first = 0;
        halvesOf(tape[2 * k], tape[2 * k + 1], first, second[k]);
    }
    return second;
}

std::string screenLoad(int byteCount)
{
    Markup load;
    load.format = 2;
    load.length = byteCount;
    return tavroFile({markupLoad(load)});
}

}  // namespace

TEST(WriteWavBitmap, PixelsBecomeScreenBytesInMaskOrder)
{
    using Pixels = std::vector<std::pair<int, int>>;
    using Screen = std::vector<std::pair<int, unsigned char>>;  // screen byte, value
    struct Case {
        const char* name;
        int width, height;
        Pixels lit;
        int byteCount;
        std::size_t checked;  // screen bytes inside the second half
        Screen expected;
    };
    // Pixels 0, 1, 4 of the top row are bits 0x80, 0x20, 0x40 of the first
    // byte; pixel 15 is bit 0x01 of the second. Outside a smaller picture no
    // bit is set; beyond 160 x 90 a larger picture is not looked at.
    const Pixels pixels = {{0, 0}, {1, 0}, {4, 0}, {15, 0}, {80, 45}, {159, 89}};
    const Screen screen = {{0, 0xE0}, {1, 0x01}, {20 * 45 + 10, 0x80}, {1799, 0x01}};
    const std::vector<Case> cases = {
        {"whole screen", 160, 90, pixels, 3600, 1800, screen},
        {"small load: the top row only", 160, 90, pixels, 40, 20, {{0, 0xE0}, {1, 0x01}}},
        {"smaller picture", 8, 2, {{0, 0}, {7, 1}}, 3600, 1800, {{0, 0x80}, {20, 0x01}}},
        {"larger picture", 200, 100, {{0, 0}, {170, 0}, {0, 95}, {159, 89}}, 3600, 1800,
         {{0, 0x80}, {1799, 0x01}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        writeFile("screen.bmp", oneBitBitmap(c.width, c.height, c.lit));
        Converted run = convert(screenLoad(c.byteCount), 0, "screen.bmp");
        EXPECT_FALSE(run.out.empty());  // the picture's description, whatever the verbosity

        Bytes expected(c.checked, 0);
        for (auto [index, value] : c.expected)
            expected[static_cast<std::size_t>(index)] = value;
        EXPECT_EQ(secondHalfOnTape(run.wav, c.byteCount), expected);
        // Only the copy written took the picture: the load itself is unchanged.
        EXPECT_EQ(run.firstLoad, Bytes(Load::dataSize, 0));
    }
}

TEST(WriteWavBitmap, SilentRunPrintsOnlyThePictureDescription)
{
    ScratchFolder folder;
    writeFile("in.tvx", screenLoad(40));
    writeFile("screen.bmp", oneBitBitmap(160, 90, {}));
    ProgramRun run = runProgram(SONDREL_PROGRAM, {"-v0", "-s", "screen.bmp", "in.tvx"});
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);  // one line
    EXPECT_EQ(run.out.find("Sondrel"), std::string::npos);
}

TEST(WriteWavBitmap, OnlyTheFirstFormatTwoLoadTakesIt)
{
    ScratchFolder folder;
    // A first load of format 1: the bitmap is never opened, so a missing one
    // is no fault.
    Markup load;
    load.checkSum = 0x5A;
    Converted run = convert(tavroFile({markupLoad(load)}), 1, "missing.bmp");
    EXPECT_EQ(run.out, okHead + "    Checksum 5a is OK!\n");
    EXPECT_EQ(run.err, "");
}

TEST(WriteWavBitmapDeathTest, UnreadableBitmapStopsBeforeTheRecording)
{
    ScratchFolder folder;
    writeFile("in.tvx", screenLoad(40));
    writeFile("bad.bmp", std::string("BM not a picture"));
    for (const char* bitmap : {"missing.bmp", "bad.bmp"}) {
        EXPECT_EXIT(
            {
                MarbekFile file;
                file.setBitmapFileName(bitmap);
                char name[] = "in.tvx";
                file.open(name, "r", 1);
                file.writeWav("out", 22050, 8, 1);
            },
            testing::ExitedWithCode(1), std::string("^Unable to load bitmap ") + bitmap + "\n$");
        EXPECT_FALSE(fs::exists("out.wav"));
    }
}

// ---------------------------------------------------------------------------
// End to end: the bundled example through the program.

TEST(SondrelEndToEnd, ExampleLoadFileBecomesItsBits)
{
    ScratchFolder folder;
    fs::copy_file(fs::path(TAVRO_EXAMPLES) / "hello.tvx", "hello.tvx");
    ProgramRun run = runProgram(SONDREL_PROGRAM, {"-c1", "hello.tvx"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::vector<TapeSignal::DecodedLoad> loads =
        TapeSignal::decodeLoads(TapeSignal::bitsOf(readBytes("hello.wav")));
    ASSERT_EQ(loads.size(), 2u);

    // The program, tokenised by hand: 10 PRINT "HELLO, TAVRO" / 20 PRINT
    // "FROM SONDREL" / 30 GOTO 10, and the end marker 00 FF.
    Bytes program = {0x0A, 0x00, 0x74, '"', 'H', 'E', 'L', 'L', 'O', ',', ' ', 'T', 'A', 'V', 'R',
                     'O', '"', 0x0D, 0x14, 0x00, 0x74, '"', 'F', 'R', 'O', 'M', ' ', 'S', 'O',
                     'N', 'D', 'R', 'E', 'L', '"', 0x0D, 0x1E, 0x00, 0x6E, '1', '0', 0x0D, 0x00,
                     0xFF};
    const std::size_t half = program.size();  // the load holds twice the program's bytes
    const Bytes& tape = loads[0].bytes;
    ASSERT_EQ(tape.size(), 2 * half + 1);  // data bytes and the check sum
    Bytes firstHalf(half);
    Bytes secondHalf(half);
    for (std::size_t k = 0; k < half; ++k)
        halvesOf(tape[2 * k], tape[2 * k + 1], firstHalf[k], secondHalf[k]);
    EXPECT_EQ(firstHalf, program);
    EXPECT_EQ(secondHalf[0], 0xFF);  // the top row of the screen begins with a bar

    const std::string text = "TAVRO DATA BLOCK";
    Bytes block(text.begin(), text.end());
    Bytes expected = block;
    expected.push_back(checkSumOf(block));
    EXPECT_EQ(loads[1].bytes, expected);
    EXPECT_EQ(loads[0].leader, 1575);
    EXPECT_EQ(loads[0].silence, 11025);  // half a second between the loads
}

// A binary load file written by hand as the README lays one down: each load's
// tape bytes (data bytes, check sum, a filler ff when they are odd) in two
// halves whose bytes take the bits of a pair in turn. Sondrel finds every
// check sum right and sends exactly those tape bytes.
TEST(SondrelEndToEnd, BinaryFileWrittenFromTheReadmeBecomesItsBits)
{
    auto bit = [](unsigned char byte, int n) { return (byte >> n) & 1; };
    // first half: f6 s6 f4 s4 f2 s2 f0 s0; second half: f7 s7 f5 s5 f3 s3 f1 s1.
    auto halves = [&](const Bytes& tape) {
        const std::size_t k = tape.size() / 2;
        Bytes bytes(2 * k);
        for (std::size_t p = 0; p < k; ++p) {
            const unsigned char f = tape[2 * p];
            const unsigned char s = tape[2 * p + 1];
            int first = 0;
            int second = 0;
            for (int n = 6; n >= 0; n -= 2)
                first = first << 2 | bit(f, n) << 1 | bit(s, n);
            for (int n = 7; n >= 1; n -= 2)
                second = second << 2 | bit(f, n) << 1 | bit(s, n);
            bytes[p] = static_cast<unsigned char>(first);
            bytes[k + p] = static_cast<unsigned char>(second);
        }
        return bytes;
    };
    // ff less the low byte of a5 plus the data bytes.
    auto checkSum = [](const Bytes& data) {
        int sum = 0xA5;
        for (unsigned char byte : data)
            sum += byte;
        return static_cast<unsigned char>(0xFF - (sum & 0xFF));
    };
    auto text = [](const char* tag) { return Bytes(tag, tag + std::strlen(tag)); };
    auto append = [](Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); };

    struct HandLoad {
        Bytes data;
        Bytes header, footer;  // whole seconds, hundredths
        double headerSeconds, footerSeconds;
        Bytes tape;            // what the tape must carry
    };
    std::vector<HandLoad> loads = {
        {{0x01, 0x80, 0x5A, 0xC3}, {0x00, 0x32}, {0x00, 0x19}, 0.5, 0.25, {}},  // odd: a filler
        {{'O', 'K', 0xFF}, {0x01, 0x00}, {0x00, 0x32}, 1.0, 0.5, {}},           // even
    };
    Bytes body;
    std::string expectedBits;
    for (std::size_t i = 0; i < loads.size(); ++i) {
        HandLoad& load = loads[i];
        load.tape = load.data;
        load.tape.push_back(checkSum(load.data));
        const auto n = static_cast<unsigned char>(load.tape.size());  // N
        const bool odd = n % 2 == 1;
        Bytes pairs = load.tape;
        if (odd)
            pairs.push_back(0xFF);
        append(body, text("<LOAD format=3>"));
        body.push_back(static_cast<unsigned char>(i + 1));
        append(body, text("<HEADER>"));
        append(body, load.header);
        append(body, text("</HEADER><DATA>"));
        append(body, {n, 0x00});
        append(body, halves(pairs));  // N + 1 bytes when N is odd
        append(body, text("</DATA><FOOTER>"));
        append(body, load.footer);
        append(body, text("</FOOTER></LOAD>"));
        expectedBits += loadBits(toneBits(load.headerSeconds), pairs, odd, toneBits(load.footerSeconds));
    }
    Bytes file = text("<TAVRO format=1>");
    const std::size_t size = file.size() + 5 + body.size() + 8;
    append(file, {static_cast<unsigned char>(loads.size()), static_cast<unsigned char>(size & 0xFF),
                  static_cast<unsigned char>(size >> 8), 0x00, 0x00});
    append(file, body);
    append(file, text("</TAVRO>"));
    ASSERT_EQ(file.size(), size);

    ScratchFolder folder;
    writeFile("hand.bin", file);
    ProgramRun run = runProgram(SONDREL_PROGRAM, {"-c1", "hand.bin"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no check sum repaired
    char okLines[100];
    std::snprintf(okLines, sizeof okLines, "    Checksum %x is OK!\n  Processing load 2\n    Checksum %x is OK!\n",
                  loads[0].tape.back(), loads[1].tape.back());
    EXPECT_NE(run.out.find(okLines), std::string::npos) << run.out;
    EXPECT_EQ(TapeSignal::bitsOf(readBytes("hand.wav")), expectedBits);
}

// The binary example of the README, byte for byte, and what it becomes: one
// load of the five bytes "HELLO" and their check sum, a second of leader.
TEST(SondrelEndToEnd, BinaryExampleBecomesItsBits)
{
    ScratchFolder folder;
    fs::copy_file(fs::path(TAVRO_EXAMPLES) / "greeting.bin", "greeting.bin");
    const Bytes documented = {
        '<', 'T', 'A', 'V', 'R', 'O', ' ', 'f', 'o', 'r', 'm', 'a', 't', '=', '1', '>',
        0x01, 0x6F, 0x00, 0x00, 0x00,                                 // count, length, reserved
        '<', 'L', 'O', 'A', 'D', ' ', 'f', 'o', 'r', 'm', 'a', 't', '=', '3', '>', 0x01,
        '<', 'H', 'E', 'A', 'D', 'E', 'R', '>', 0x01, 0x00,           // 1.00 s
        '<', '/', 'H', 'E', 'A', 'D', 'E', 'R', '>',
        '<', 'D', 'A', 'T', 'A', '>', 0x06, 0x00,                     // 6 bytes
        0xC5, 0xCC, 0xCE, 0x08, 0x0C, 0x5B,                           // two interleaved halves
        '<', '/', 'D', 'A', 'T', 'A', '>',
        '<', 'F', 'O', 'O', 'T', 'E', 'R', '>', 0x00, 0x19,           // 0.25 s
        '<', '/', 'F', 'O', 'O', 'T', 'E', 'R', '>',
        '<', '/', 'L', 'O', 'A', 'D', '>', '<', '/', 'T', 'A', 'V', 'R', 'O', '>',
    };
    EXPECT_EQ(readBytes("greeting.bin"), documented);

    ProgramRun run = runProgram(SONDREL_PROGRAM, {"-c1", "greeting.bin"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("    Checksum e6 is OK!\n"), std::string::npos);

    std::vector<TapeSignal::DecodedLoad> loads =
        TapeSignal::decodeLoads(TapeSignal::bitsOf(readBytes("greeting.wav")));
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].bytes, (Bytes{'H', 'E', 'L', 'L', 'O', 0xE6}));
    EXPECT_EQ(checkSumOf(Bytes{'H', 'E', 'L', 'L', 'O'}), 0xE6);
    EXPECT_EQ(loads[0].leader, 1575);
}
