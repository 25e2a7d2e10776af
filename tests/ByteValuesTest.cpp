/*
 * Checks the little-endian readers and writers in ByteValues against fixed tables, and the
 * range-checked signed writers, which print a message and exit with code 1. It also covers the
 * helpers that place text and words in a buffer, and the bit reversal and bit interleaving of
 * single bytes. Each table-driven test feeds every row to each function under test, so one row
 * checks several widths at once.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "loadfile/ByteValues.h"

namespace {

// One four-byte buffer and the value each of the four readers should give; the word readers look
// only at the first two bytes.
struct ReadCase {
    unsigned char bytes[4];
    double word, signedWord, longWord, signedLongWord;
};

TEST(ByteValues, ReadsLittleEndianValues)
{
    // The row 0x00 0x80 shows the sign rule. Bit 15 makes the signed word -32768, but the long
    // reads stay 32768 because their own top byte is zero.
    const ReadCase cases[] = {
        {{0x34, 0x12, 0x00, 0x00}, 4660, 4660, 4660, 4660},
        {{0x00, 0x80, 0x00, 0x00}, 32768, -32768, 32768, 32768},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 65535, -1, 4294967295.0, -1},
        {{0x24, 0x00, 0x00, 0x00}, 36, 36, 36, 36},
        {{0x00, 0x00, 0x00, 0x80}, 0, 0, 2147483648.0, -2147483648.0},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(wordValue(c.bytes), c.word);
        EXPECT_EQ(signedWordValue(c.bytes), c.signedWord);
        EXPECT_EQ(longWordValue(c.bytes), c.longWord);
        EXPECT_EQ(signedLongWordValue(c.bytes), c.signedLongWord);
    }
}

// The writers keep only the low bits of the value. For example, 70000 is 0x11170, so the word gets
// 0x70 0x11 and the long word adds 0x01 0x00. -65536 has zero low 16 bits, so its word is 0x00
// 0x00.
TEST(ByteValues, WritesTwosComplementLowByteFirst)
{
    const struct {
        int value;
        unsigned char word[2];
        unsigned char longWord[4];
    } cases[] = {
        {-1, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {-32768, {0x00, 0x80}, {0x00, 0x80, 0xFF, 0xFF}},
        {70000, {0x70, 0x11}, {0x70, 0x11, 0x01, 0x00}},
        {-65536, {0x00, 0x00}, {0x00, 0x00, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        unsigned char word[2], longWord[4];
        toWord(c.value, word);
        toLongWord(c.value, longWord);
        EXPECT_EQ(0, std::memcmp(word, c.word, 2)) << c.value;
        EXPECT_EQ(0, std::memcmp(longWord, c.longWord, 4)) << c.value;
    }
}

TEST(ByteValues, SignedWordTruncatesTowardZeroInsideItsRange)
{
    unsigned char out[2];
    toSignedWord(-32768.0, out);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x80);
    // Truncation toward zero turns -1.9 into -1 (0xFF 0xFF); flooring would give -2, which is 0xFE
    // 0xFF.
    toSignedWord(-1.9, out);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFF);
    unsigned char longOut[4];
    toSignedLongWord(-2147483648.0, longOut);
    EXPECT_EQ(longOut[3], 0x80);
}

TEST(ByteValuesDeathTest, RangeCheckedWritersEndTheProcess)
{
    unsigned char out[4];
    // 32767.9 is refused even though it truncates to 32767, so the range test is on the value
    // before truncation. The first and last checks anchor the whole output; the others only look
    // for the text.
    EXPECT_EXIT(toSignedWord(32767.9, out), testing::ExitedWithCode(1), "^Invalid signed word value\n$");
    EXPECT_EXIT(toSignedWord(32767.5, out), testing::ExitedWithCode(1), "Invalid signed word value");
    EXPECT_EXIT(toSignedWord(-32768.5, out), testing::ExitedWithCode(1), "Invalid signed word value");
    EXPECT_EXIT(toSignedLongWord(2147483648.0, out), testing::ExitedWithCode(1),
                "^Invalid signed long word value\n$");
}

TEST(ByteValues, PutStringLeavesTheByteAfterTheText)
{
    unsigned char buffer[10];
    std::memset(buffer, 0xEE, sizeof buffer);
    // Only the four characters are copied, with no terminator, so byte 7 keeps its fill of 0xEE.
    putString(buffer, 3, "LOAD");
    EXPECT_EQ(0, std::memcmp(buffer + 3, "LOAD", 4));
    EXPECT_EQ(buffer[2], 0xEE);
    EXPECT_EQ(buffer[7], 0xEE);
    putWord(buffer, 0, 0x1234);
    EXPECT_EQ(buffer[0], 0x34);
    EXPECT_EQ(buffer[1], 0x12);
    putLongWord(buffer, 0, 36);
    EXPECT_EQ(longWordValue(buffer), 36);
}

TEST(ByteValues, ReverseBits)
{
    // 0x12 is 00010010, and read backwards that is 01001000, or 0x48; 0xA5 reads the same both
    // ways.
    const unsigned char cases[][2] = {{0x01, 0x80}, {0x80, 0x01}, {0xA5, 0xA5}, {0x0F, 0xF0}, {0x12, 0x48}};
    for (const auto& c : cases)
        EXPECT_EQ(reverseBits(c[0]), c[1]);
}

TEST(ByteValues, InterleaveBitsExamplesAndSelfInverse)
{
    const unsigned char cases[][4] = {
        {0x80, 0x00, 0x02, 0x00}, {0x01, 0x00, 0x00, 0x80}, {0x00, 0x01, 0x00, 0x40},
        {0xFF, 0x00, 0xAA, 0xAA}, {0x00, 0xFF, 0x55, 0x55}, {0x55, 0xAA, 0x55, 0xAA},
    };
    for (const auto& c : cases) {
        unsigned char x, y;
        interleaveBits(c[0], c[1], &x, &y);
        EXPECT_EQ(x, c[2]);
        EXPECT_EQ(y, c[3]);
    }
    // All 65536 pairs are checked to show that applying interleaveBits twice gives back the
    // inputs. ASSERT stops at the first mismatch instead of reporting thousands of them.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            unsigned char x, y, a2, b2;
            interleaveBits(a, b, &x, &y);
            interleaveBits(x, y, &a2, &b2);
            ASSERT_EQ(a2, a);
            ASSERT_EQ(b2, b);
        }
}

}  // namespace
