/*
 * Checks the readers that turn field text into values: decimal integers that stop at their type's
 * limits instead of wrapping, hex addresses, hex bytes, check sums, seconds, bounded counts,
 * tokens and printable text. Most cases are a text, whether it is read and the value it gives.
 * They run through one helper that presets the output to a value no accepted case gives. Seconds
 * and counts carry an extra check or argument, so they loop on their own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "loadfile/ReaderValues.h"

namespace {

// A reading's cases: whether each text is read and, when it is, its value.
// The value is set beforehand to one no case reads, so a reading that
// claims success without storing shows.
template <typename Value>
struct Reading {
    const char* text;
    bool read;
    // Compared only when read is true; refused cases put 0 here, and it is never looked at.
    Value value;
};

// N is deduced from the array, and read may be any callable taking the text and a pointer to a
// Value and returning whether it read.
template <typename Value, std::size_t N, typename Read>
void expectReadings(const Reading<Value> (&cases)[N], Read read, Value untouched)
{
    for (const Reading<Value>& c : cases) {
        // Reset for each case, so a reader that reports success without storing cannot pass on the
        // value an earlier case left.
        Value value = untouched;
        EXPECT_EQ(read(c.text, &value), c.read) << c.text;
        // A refused text's value is not checked, so a reader may write to it and still fail.
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ReaderValues, DecimalIntegersSaturateInsteadOfWrapping)
{
    EXPECT_EQ(intValue("42"), 42);
    // Leading blanks are skipped and reading stops at the first non-digit, so "  -7x" gives -7;
    // text with no digits gives 0.
    EXPECT_EQ(intValue("  -7x"), -7);
    EXPECT_EQ(intValue("+3"), 3);
    EXPECT_EQ(intValue("x1"), 0);
    EXPECT_EQ(intValue(""), 0);
    EXPECT_EQ(intValue("4294967298"), INT_MAX);  // atoi would give 2 here
    EXPECT_EQ(intValue("-99999999999999999999"), INT_MIN);
    EXPECT_EQ(longValue("8193"), 8193);
    EXPECT_EQ(longValue("99999999999999999999999"), LONG_MAX);
    EXPECT_EQ(realValue("0.25"), 0.25);
    EXPECT_EQ(realValue("abc"), 0.0);
    EXPECT_TRUE(std::isinf(realValue("inf")));
}

TEST(ReaderValues, HexAddresses)
{
    const Reading<int> cases[] = {
        {"0100", true, 0x100}, {"ffFF", true, 0xFFFF}, {"0x12", true, 0x12},
        {"0", true, 0},        {"zz", false, 0},       {"", false, 0},
        {"-1", false, 0},      {" 1", true, 1},        {"1f\r\n", true, 0x1F},
        // White space before it does not count among the four characters; a
        // sign does, and a minus only leaves 0 in the data area.
        {"\n\v0100", true, 0x100}, {"+10", true, 0x10},  {"-0", true, 0},
        {"-0x0", true, 0},         {"+", false, 0},      {"-x1", false, 0},
        // Whatever lies beyond the four characters would be dropped: such an
        // address is refused rather than read as its first four.
        {"12345", false, 0}, {"1fzz", false, 0},   {"0X0100", false, 0},
        {"0x", false, 0},    {"+0x12", false, 0},  {"+12345", false, 0},
    };
    // Every accepted case gives 0 or more, so -1 shows when nothing was stored.
    expectReadings(cases, hexAddressValue, -1);
}

TEST(ReaderValues, HexBytesAreOneOrTwoHexDigits)
{
    const Reading<unsigned char> cases[] = {
        {"00", true, 0x00},    {"0a", true, 0x0A},   {"FF", true, 0xFF},  {"7", true, 0x07},
        {"\t7\n", true, 0x07}, {"ab\r", true, 0xAB},
        // Anything else would be a guess at the byte meant.
        {"0102", false, 0},  {"1ff", false, 0}, {"123456789abcdef", false, 0},
        {"0x1f", false, 0},  {"-1", false, 0},  {"+2", false, 0},
        {"a<", false, 0},    {"0a\t1f", false, 0},
        {"zz", false, 0},    {"\n", false, 0},  {"-", false, 0},
        {"0x", false, 0},    {"x1", false, 0},  {"", false, 0},
    };
    // No accepted case gives 0x55, so a stale preset cannot match an expected byte.
    expectReadings(cases, hexByteValue, static_cast<unsigned char>(0x55));
}

TEST(ReaderValues, CheckSums)
{
    const Reading<unsigned char> cases[] = {
        {"0", true, 0},        {"0x0a", true, 0x0A}, {"0xA", true, 0x0A}, {"0xff\n", true, 0xFF},
        {"0x1ff", false, 0},   {"0x5az", false, 0},  {"00", false, 0},    {"0X1F", false, 0},
        {"0x", false, 0},      {"0xg", false, 0},    {"1f", false, 0},    {"", false, 0},
        {"0x-1", false, 0},    {"0 x", false, 0},
    };
    expectReadings(cases, checkSumValue, static_cast<unsigned char>(0x55));
}

TEST(ReaderValues, SecondsAreFiniteNumbersOfZeroOrMore)
{
    struct Case {
        const char* text;
        bool read;
        double seconds;
    };
    const Case cases[] = {
        {"0", true, 0},      {"1.000000", true, 1.0}, {"0.25", true, 0.25}, {"2.5\r\n", true, 2.5},
        {"  3", true, 3.0},  {"1e2", true, 100.0},    {"-0", true, 0.0},
        {"-3", false, 0},    {"abc", false, 0},       {"1.5s", false, 0},   {"", false, 0},
        {"inf", false, 0},   {"nan", false, 0},       {"1e999", false, 0},  {"1,5", false, 0},
    };
    for (const Case& c : cases) {
        double seconds = -1;
        EXPECT_EQ(secondsValue(c.text, &seconds), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
            // EXPECT_EQ counts -0.0 equal to 0, so the sign bit is checked apart; "-0" must come
            // back as plain zero.
            EXPECT_FALSE(std::signbit(seconds)) << c.text;
        }
    }
}

TEST(ReaderValues, CountsAreDecimalDigitsUpToTheirLargest)
{
    struct Case {
        const char* text;
        long largest;
        bool read;
        long count;
    };
    // Twenty-five characters of leading zeros still read as 12, so the limit applies to the value,
    // not to the length of the text; 8193 against a largest of 8192 is refused.
    const Case cases[] = {
        {"0", 65535, true, 0},        {"65535", 65535, true, 65535}, {"  10", 65535, true, 10},
        {"8192\n", 8192, true, 8192}, {"0000000000000000000000012", 8192, true, 12},
        {"65536", 65535, false, 0},   {"99999", 65535, false, 0},    {"8193", 8192, false, 0},
        {"-1", 8192, false, 0},       {"+1", 8192, false, 0},        {"abc", 8192, false, 0},
        {"16x", 8192, false, 0},      {"", 8192, false, 0},          {"1.0", 8192, false, 0},
        {"99999999999999999999999", 65535, false, 0},
    };
    for (const Case& c : cases) {
        // -1 is no accepted count, so a read that stores nothing shows.
        long count = -1;
        EXPECT_EQ(countValue(c.text, c.largest, &count), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(count, c.count) << c.text;
        }
    }
}

TEST(ReaderValues, TokensSplitLikeStrtok)
{
    char text[] = "  ab  c=d\te ";
    // The same cursor carries each call on from where the last one stopped, and each call may
    // split on its own delimiters.
    char* cursor = text;
    EXPECT_STREQ(nextToken(cursor, " "), "ab");
    EXPECT_STREQ(nextToken(cursor, " ="), "c");
    EXPECT_STREQ(nextToken(cursor, " \t"), "d");
    EXPECT_STREQ(nextToken(cursor, " "), "e");
    // Once the text is used up, further calls keep returning null rather than reading past the
    // end.
    EXPECT_EQ(nextToken(cursor, " "), nullptr);
    EXPECT_EQ(nextToken(cursor, " "), nullptr);
}

TEST(ReaderValues, ShownTextIsOneLine)
{
    // The newline, the control byte 0x01 and the byte 0xff each become a dot, while printable
    // characters such as '<' stay.
    EXPECT_EQ(shownText("a\nb\x01\xff<"), "a.b..<");
}

}  // namespace
