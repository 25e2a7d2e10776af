#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tape/TapeEncoder.h"
#include "tape/TapeWriter.h"
#include "tape/WavTimer.h"
#include "tests/support/FolderEntries.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavBytes.h"

namespace {

struct Format {
    int rate, bits, channels;
};

const Format everyFormat[] = {
    {22050, 8, 1},  {22050, 8, 2},  {22050, 16, 1}, {22050, 16, 2},
    {44100, 8, 1},  {44100, 8, 2},  {44100, 16, 1}, {44100, 16, 2},
};

std::string describe(const Format& f)
{
    return std::to_string(f.rate) + " Hz " + std::to_string(f.bits) + " bits " +
           std::to_string(f.channels) + " ch";
}

// The levels of a written file's data, one letter each at 22050 samples a
// second: L (-100), M (0), H (+100), ? (anything else, or channels or the
// two frames of a level at 44100 that disagree).
std::string levelsOf(const std::vector<unsigned char>& file, const Format& f)
{
    const int valueSize = f.bits / 8;
    const int levelSize = valueSize * f.channels * (f.rate == 44100 ? 2 : 1);
    std::string levels;
    for (size_t at = 44; at + levelSize <= file.size(); at += levelSize) {
        const std::vector<unsigned char> value(file.begin() + at, file.begin() + at + valueSize);
        char letter = '?';
        const std::vector<std::vector<unsigned char>> written =
            f.bits == 8 ? std::vector<std::vector<unsigned char>>{{0x00}, {0x78}, {0xF2}}
                        : std::vector<std::vector<unsigned char>>{
                              {0x00, 0x80}, {0x99, 0xF9}, {0x32, 0x73}};
        for (int i = 0; i < 3; ++i)
            if (value == written[i])
                letter = "LMH"[i];
        for (int i = valueSize; i < levelSize; ++i)
            if (file[at + i] != file[at + i % valueSize])
                letter = '?';
        levels += letter;
    }
    if ((file.size() - 44) % levelSize != 0)
        levels += '?';
    return levels;
}

// The bits of a run of cycles: 7 L and 7 H are a 1, 3 L, 1 M and 3 H a 0;
// anything else shows as ?.
std::string bitsOf(const std::string& levels)
{
    std::string bits;
    for (size_t at = 0; at < levels.size();) {
        if (levels.compare(at, 14, "LLLLLLLHHHHHHH") == 0) {
            bits += '1';
            at += 14;
        } else if (levels.compare(at, 7, "LLLMHHH") == 0) {
            bits += '0';
            at += 7;
        } else {
            return bits + '?';
        }
    }
    return bits;
}

std::string bitsOfFile(const char* name, const Format& f = {22050, 8, 1})
{
    return bitsOf(levelsOf(readBytes(name), f));
}

// The bits of a byte as they go on tape: lowest bit first.
std::string tapeBits(unsigned char value)
{
    std::string bits;
    for (int i = 0; i < 8; ++i)
        bits += (value >> i) & 1 ? '1' : '0';
    return bits;
}

TEST(TapeWriter, CyclesAtEveryRateWidthAndChannelCount)
{
    ScratchFolder folder;
    for (const Format& f : everyFormat) {
        {
            TapeWriter writer;
            writer.openOutput("out.wav", f.rate, f.bits, f.channels);
            writer.writeCycle(14);
            writer.writeCycle(7);
            writer.writeCycle(9);   // any length: low half, middle when odd, high half
            writer.writeCycle(40);  // longer than the writer keeps ready-made
            writer.writeCycle(0);
            EXPECT_EQ(writer.cycleCount, 5);
            writer.close();
        }
        const std::vector<unsigned char> file = readBytes("out.wav");
        EXPECT_EQ(levelsOf(file, f), "LLLLLLLHHHHHHH"
                                     "LLLMHHH"
                                     "LLLLMHHHH" +
                                         std::string(20, 'L') + std::string(20, 'H'))
            << describe(f);
        // The level lasts as long at every rate and on every channel.
        EXPECT_EQ(file.size() - 44, 70u * f.bits / 8 * f.channels * (f.rate / 22050))
            << describe(f);
    }
}

TEST(TapeWriter, ReopenedWriterWritesTheNewFormat)
{
    ScratchFolder folder;
    const Format first{22050, 8, 1}, second{44100, 16, 2};
    TapeWriter writer;
    writer.openOutput("first.wav", first.rate, first.bits, first.channels);
    writer.writeByte(0x0F);
    writer.close();
    writer.openOutput("second.wav", second.rate, second.bits, second.channels);
    writer.writeByte(0x0F);
    writer.close();
    EXPECT_EQ(bitsOfFile("first.wav", first), "00001111");
    EXPECT_EQ(bitsOfFile("second.wav", second), "00001111");
}

TEST(TapeWriter, WriteByteSendsBitSevenFirstAndSumsRegisterForms)
{
    ScratchFolder folder;
    {
        TapeWriter writer;
        writer.openOutput("out.wav", 22050, 8, 1);
        writer.checkSum = 0;
        writer.writeByte(0xA5);
        writer.writeByte(0x80);
        writer.writeZeroBit();
        writer.writeOneBit();
        EXPECT_EQ(writer.checkSum, 0x25);
        EXPECT_EQ(writer.cycleCount, 18);
        writer.close();
    }
    EXPECT_EQ(bitsOfFile("out.wav"), "10100101" "10000000" "01");
}

TEST(TapeWriterDeathTest, WritingBeforeOpeningStops)
{
    TapeWriter writer;
    writer.close();  // never opened: nothing to do
    EXPECT_EXIT(writer.writeCycle(7), testing::ExitedWithCode(1),
                exactly("Can not write to .wav file\n"));
    EXPECT_EXIT(writer.writeLevel(0), testing::ExitedWithCode(1),
                exactly("Can not write to .wav file\n"));
}

TEST(TapeEncoder, BytePairsAreFramedLowestBitFirst)
{
    ScratchFolder folder;
    const struct {
        int mode;
        unsigned char b1, b2;
        std::string bits;
        unsigned char added;
    } cases[] = {
        {0, 0x01, 0x02, "0" "10000000" "1" "0" "01000000" "1", 0x03},
        {1, 0x57, 0xFF, "0" "11101010" "1" "1" "11111111" "1", 0x57},
    };
    for (const auto& c : cases) {
        {
            TapeEncoder encoder;
            encoder.writer.openOutput("out.wav", 22050, 8, 1);
            encoder.checkSum = 0xA5;
            encoder.writeBytePair(c.mode, c.b1, c.b2);
            EXPECT_EQ(encoder.checkSum, static_cast<unsigned char>(0xA5 + c.added)) << c.mode;
            EXPECT_EQ(encoder.lastByte, c.mode == 0 ? c.b2 : c.b1);
            encoder.writer.close();
        }
        EXPECT_EQ(bitsOfFile("out.wav"), c.bits) << c.mode;
    }
}

TEST(TapeEncoder, InterleavedPairsSumAndMarkByMode)
{
    ScratchFolder folder;
    // 0xFF and 0x00 give the register form 0xAA twice (value 0x55); 0x02 and
    // 0x01 give 0x80 and 0x40 (values 0x01 and 0x02).
    const struct {
        int mode;
        unsigned char x, y;
        std::string first, second;
        char middle;
        unsigned char added;
        unsigned char previous;  // the sum before its last addition
    } cases[] = {
        {0, 0xFF, 0x00, "10101010", "10101010", '0', 0xAA, 0x55},
        {0, 0x02, 0x01, "10000000", "01000000", '0', 0x03, 0x01},
        {1, 0x02, 0x01, "10000000", "01000000", '1', 0x01, 0x00},
        {2, 0x02, 0x01, "10000000", "01000000", '0', 0x01, 0x00},
        {3, 0x02, 0x01, "10000000", "01000000", '1', 0x00, 0x77},
        {7, 0x02, 0x01, "10000000", "01000000", '1', 0x01, 0x00},
    };
    for (const auto& c : cases) {
        {
            TapeEncoder encoder;
            encoder.writer.openOutput("out.wav", 22050, 8, 1);
            encoder.checkSum = 0;
            encoder.previousCheckSum = 0x77;
            encoder.writeInterleavedPair(c.mode, c.x, c.y);
            EXPECT_EQ(encoder.checkSum, c.added) << c.mode;
            EXPECT_EQ(encoder.previousCheckSum, c.previous) << c.mode;
            encoder.writer.close();
        }
        EXPECT_EQ(bitsOfFile("out.wav"), "0" + c.first + "1" + c.middle + c.second + "1")
            << c.mode;
    }
}

TEST(TapeEncoder, LoadBytesReadBackFromTheSamples)
{
    // A format-1 load of two data bytes as the load writer sends it: sync,
    // one data pair, then the check sum and the filler behind the end marker.
    ScratchFolder folder;
    {
        TapeEncoder encoder;
        encoder.writer.openOutput("out.wav", 22050, 8, 1);
        encoder.checkSum = 0xA5;
        encoder.writeBit(0);
        encoder.writer.writeByte(0xA5);
        encoder.writeBit(1);
        encoder.writeBytePair(0, 0x01, 0x02);
        const auto checkSum = static_cast<unsigned char>(0xFF - encoder.checkSum);
        EXPECT_EQ(checkSum, 0x57);
        encoder.writeBytePair(1, checkSum, 0xFF);
        encoder.writer.close();
    }
    EXPECT_EQ(bitsOfFile("out.wav"), "0" + tapeBits(0xA5) + "1" +                    //
                                         "0" + tapeBits(0x01) + "10" + tapeBits(0x02) + "1" +  //
                                         "0" + tapeBits(0x57) + "11" + tapeBits(0xFF) + "1");
}

TEST(TapeEncoder, LeaderLastsItsLengthAtEveryRateWidthAndChannelCount)
{
    ScratchFolder folder;
    const struct {
        double seconds;
        size_t bits;
    } lengths[] = {{1.0, 1575}, {0.25, 394}, {0.5, 788}, {0.1, 158}, {0, 0}};
    for (const Format& f : everyFormat) {
        for (const auto& length : lengths) {
            {
                TapeEncoder encoder;
                encoder.writer.openOutput("out.wav", f.rate, f.bits, f.channels);
                WavTimer timer;
                timer.attach(encoder.writer);
                while (length.seconds > timer.currentTime())
                    encoder.writeBit(1);
                encoder.writer.close();
            }
            EXPECT_EQ(bitsOfFile("out.wav", f), std::string(length.bits, '1'))
                << describe(f) << " " << length.seconds << " s";
        }
    }
}

// Only closing puts the recording in place: an encoder destroyed with its
// output still open (a fault unwinding past it) leaves no file, and an
// earlier one of the name as it was.
TEST(TapeEncoder, OnlyClosingTheWriterFinishesTheFile)
{
    ScratchFolder folder;
    writeFile("out.wav", std::string("keep\n"));
    {
        TapeEncoder encoder;
        encoder.writer.openOutput("out.wav", 44100, 16, 2);
        encoder.writeBit(0);
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(readFile("out.wav"), "keep\n");
    {
        TapeEncoder encoder;
        encoder.writer.openOutput("out.wav", 44100, 16, 2);
        encoder.writeBit(0);
        encoder.writer.close();
    }
    const std::vector<unsigned char> file = readBytes("out.wav");
    // One 0 bit: 7 levels of 2 frames, 2 channels and 2 bytes.
    ASSERT_EQ(file.size(), 44u + 56);
    EXPECT_EQ(file[40] | file[41] << 8, 56);
    EXPECT_EQ(file[4] | file[5] << 8, 92);
}

}  // namespace
