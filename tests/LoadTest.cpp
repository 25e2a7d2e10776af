/*
 * Tests for Load, the data of one tape load: its default fields, the high-water mark, the check
 * sum for plain and interleaved loads, merging two halves into one run, converting between format
 * 1 and format 3, and its printed summary and hex dump. Most tests build a load with plainLoad,
 * which sets the format and byte count before filling data, so the check sum covers only the
 * counted bytes. Death tests show that an unsupported conversion or an oversized count exits with
 * code 1 and a fixed message.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "loadfile/ByteValues.h"
#include "loadfile/Load.h"

namespace {

// A format-1 load of `count` bytes with a pattern and its true check sum.
Load plainLoad(int count)
{
    Load load;
    load.setFormat(1);
    load.setByteCount(count);
    for (int i = 0; i < count; ++i)
        load.data[i] = static_cast<unsigned char>(i * 37 + 11);
    // For two bytes the pattern gives 0x0b and 0x30, and the check sum is 0x1f;
    // PrintSummaryAndHexDump expects exactly these values.
    load.setCheckSum(static_cast<unsigned char>(load.calculateCheckSum()));
    return load;
}

TEST(Load, StartsWithItsDefaults)
{
    Load load;
    for (unsigned char byte : load.data)
        ASSERT_EQ(byte, 0);
    EXPECT_EQ(load.getHighWater(), 0);
    EXPECT_EQ(load.getHeaderLength(), 1.0);
    EXPECT_EQ(load.getFooterLength(), 0.25);
    EXPECT_EQ(load.getGapLength(), 0.0);
    EXPECT_EQ(load.getLoadNumber(), 0);
    EXPECT_EQ(load.getFormat(), 0);
    EXPECT_EQ(load.getByteCount(), 0);
    EXPECT_EQ(load.getCheckSum(), 0);
    EXPECT_EQ(load.getReadCheckSum(), 0);
    EXPECT_FALSE(load.getCheckSumRead());
}

TEST(Load, HighWaterOnlyRises)
{
    Load load;
    // The smaller value passed next leaves the mark at 10.
    load.raiseHighWater(10);
    load.raiseHighWater(4);
    EXPECT_EQ(load.getHighWater(), 10);
    load.clearHighWater();
    EXPECT_EQ(load.getHighWater(), 0);
}

TEST(Load, CheckSumOfPlainLoads)
{
    Load load;
    load.setFormat(1);
    // These three results fit a format-1 sum of 0x5A minus the data bytes, modulo 256: 0x5A - 0x5A
    // = 0x00, and 0x5A - (1 + 2) = 0x57.
    EXPECT_EQ(load.calculateCheckSum(), 0x5A);  // no data bytes
    load.setByteCount(1);
    load.data[0] = 0x5A;
    EXPECT_EQ(load.calculateCheckSum(), 0x00);
    load.setByteCount(2);
    load.data[0] = 0x01;
    load.data[1] = 0x02;
    EXPECT_EQ(load.calculateCheckSum(), 0x57);
}

TEST(Load, CheckSumOfInterleavedLoadCountsOnlyDataBytesOfTheLastPair)
{
    // Pair 0 holds the tape values 0x01 and 0x02; the halves are kept as the
    // decoder keeps them, the second one at 4096.
    unsigned char x, y;
    // The bit-reversed values are split into the two interleaved halves, so the load holds them as
    // they come off the tape.
    interleaveBits(reverseBits(0x01), reverseBits(0x02), &x, &y);
    Load load;
    load.setFormat(2);
    load.data[0] = x;
    load.data[4096] = y;
    load.setByteCount(1);
    EXPECT_EQ(load.calculateCheckSum(), 0xFF - 0xA6);
    load.setByteCount(2);
    EXPECT_EQ(load.calculateCheckSum(), 0xFF - 0xA8);
}

TEST(Load, MergeHalvesMovesTheSecondHalfBehindTheFirst)
{
    Load load;
    load.setFormat(2);
    // Five bytes give halves of three, so the second half is moved to index 3. The four bytes from
    // 4096 land at 3..6, and data[4096] keeps its old value because nothing writes there.
    load.setByteCount(5);  // halves of 3 bytes
    for (int i = 0; i < 4; ++i)
        load.data[4096 + i] = static_cast<unsigned char>(0xB0 + i);
    load.mergeHalves();
    EXPECT_EQ(load.data[3], 0xB0);
    EXPECT_EQ(load.data[5], 0xB2);
    EXPECT_EQ(load.data[6], 0xB3);  // the byte after the half goes along
    EXPECT_EQ(load.data[4096], 0xB0);

    // Halves of 3000 bytes: the forward copy overwrites the start of the
    // copy at 4096, but only with bytes it has already moved.
    Load wide;
    wide.setFormat(2);
    wide.setByteCount(6000);
    auto pattern = [](int i) { return static_cast<unsigned char>(i * 7 + 1); };
    for (int i = 0; i <= 3000; ++i)
        wide.data[4096 + i] = pattern(i);
    wide.mergeHalves();
    for (int i = 0; i <= 3000; ++i)
        ASSERT_EQ(wide.data[3000 + i], pattern(i)) << i;
    // 3001 bytes move from 4096 to 3000, so index 4096 receives the byte that was at 4096 + 1096.
    EXPECT_EQ(wide.data[4096], pattern(1096));

    Load plain;
    plain.setFormat(1);
    plain.setByteCount(5);
    plain.data[4096] = 0xCC;
    // A format-1 load has no halves, so nothing is moved and data[3] stays 0.
    plain.mergeHalves();
    EXPECT_EQ(plain.data[3], 0);
}

TEST(Load, MergeHalvesStaysInsideTheDataAreaForAnyCount)
{
    Load load;
    load.setFormat(3);
    load.setByteCount(100000);
    // A count far beyond the data area must not push the copy past the end. The count itself is
    // left unchanged.
    load.mergeHalves();  // must not write past the 8192 bytes (ASan watches)
    EXPECT_EQ(load.getByteCount(), 100000);
    EXPECT_GE(load.calculateCheckSum(), 0);
}

TEST(Load, ConvertToItsOwnFormatChangesNothing)
{
    Load load = plainLoad(6);
    load.setCheckSum(0x12);
    // A conversion to the load's current format keeps even a check sum that does not match its
    // data.
    load.convertFormat(1);
    EXPECT_EQ(load.getCheckSum(), 0x12);
    EXPECT_EQ(load.getFormat(), 1);
    EXPECT_EQ(load.getByteCount(), 6);
}

TEST(Load, FourBytesBecomeHalvesOfThreeEndingInCheckSumAndFiller)
{
    Load load = plainLoad(4);
    const unsigned char checkSum = load.getCheckSum();
    load.convertFormat(3);
    EXPECT_EQ(load.getFormat(), 3);
    // Four data bytes plus the check sum make five bytes. The halves are three bytes each, so the
    // sixth place holds the 0xFF filler.
    EXPECT_EQ(load.getByteCount(), 5);
    unsigned char first, second;
    // With halves of three, tape pair 2 is data[2] together with data[5], the last byte of the
    // second half.
    interleaveBits(load.data[2], load.data[5], &first, &second);  // the last tape pair
    EXPECT_EQ(reverseBits(first), checkSum);
    EXPECT_EQ(second, 0xFF);
}

TEST(Load, ThreeBytesBecomeHalvesOfTwoWithoutFiller)
{
    Load load = plainLoad(3);
    const unsigned char checkSum = load.getCheckSum();
    load.convertFormat(3);
    EXPECT_EQ(load.getByteCount(), 4);
    unsigned char first, second;
    // Three data bytes plus the check sum make four bytes, split into halves of two. Pair 1 is
    // data[1] and data[3]: data byte 2, which is 85, then the check sum, with no filler.
    interleaveBits(load.data[1], load.data[3], &first, &second);
    EXPECT_EQ(reverseBits(second), checkSum);
    EXPECT_EQ(reverseBits(first), static_cast<unsigned char>(2 * 37 + 11));
}

TEST(Load, ConvertingToThreeAndBackRestoresBytesCountAndCheckSum)
{
    // The counts cover empty and one-byte loads, both parities around the 4096 half boundary, and
    // 8190, the largest count these tests convert.
    for (int count : {0, 1, 2, 3, 4, 5, 16, 17, 255, 4095, 4096, 4097, 8189, 8190}) {
        Load original = plainLoad(count);
        Load load = original;
        load.convertFormat(3);
        ASSERT_EQ(load.getByteCount(), count + 1) << count;
        load.convertFormat(1);
        ASSERT_EQ(load.getFormat(), 1);
        ASSERT_EQ(load.getByteCount(), count) << count;
        ASSERT_EQ(load.getCheckSum(), original.getCheckSum()) << count;
        ASSERT_EQ(0, std::memcmp(load.data, original.data, count)) << count;
    }
}

TEST(LoadDeathTest, UnsupportedConversionsEndTheProcess)
{
    Load load = plainLoad(4);
    // Only 1 to 3 and 3 to 1 are exercised as working conversions; 1 to 2 and 2 to 3 both exit
    // with code 1.
    EXPECT_EXIT(load.convertFormat(2), testing::ExitedWithCode(1), "^Invalid format conversion from 1 to 2$");
    Load other;
    other.setFormat(2);
    EXPECT_EXIT(other.convertFormat(3), testing::ExitedWithCode(1), "^Invalid format conversion from 2 to 3$");
}

TEST(LoadDeathTest, ConversionRefusesALoadTooLongForItsCheckSumAndFiller)
{
    Load load = plainLoad(8190);
    // The data stays that of 8190 bytes; only the count is raised, and that alone makes the
    // conversion exit.
    load.setByteCount(8191);
    EXPECT_EXIT(load.convertFormat(3), testing::ExitedWithCode(1), "Invalid byte count 8191");
}

TEST(Load, PrintSummaryAndHexDump)
{
    Load load = plainLoad(2);
    load.setLoadNumber(3);
    testing::internal::CaptureStdout();
    load.printSummary();
    std::string summary = testing::internal::GetCapturedStdout();
    EXPECT_EQ(summary,
              "Load Number         = 3\n"
              "Header Length       = 1.000000\n"
              "Data Byte Count     = 2\n"
              "Footer Length       = 0.250000\n"
              "Gap Length          = 0.000000\n"
              "Read Checksum       = 1f\n"
              "Calculated Checksum = 1f\n");

    testing::internal::CaptureStdout();
    load.hexDump();
    std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dump.size(), 512u * (7 + 48 + 1));
    EXPECT_EQ(dump.substr(0, 14), "0000 - 0b 30 0");
    EXPECT_EQ(dump.substr(dump.size() - 56, 7), "1ff0 - ");
}

}  // namespace
