#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "loadfile/ReaderValues.h"

namespace {

TEST(ReaderValues, DecimalIntegersSaturateInsteadOfWrapping)
{
    EXPECT_EQ(intValue("42"), 42);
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
    struct Case {
        const char* text;
        bool read;
        int address;
    };
    const Case cases[] = {
        {"0100", true, 0x100}, {"ffFF", true, 0xFFFF}, {"12345", true, 0x1234},
        {"1fzz", true, 0x1F},  {"0x12", true, 0x12},   {"0X0100", true, 0x01},
        {"0x", true, 0},       {"0", true, 0},         {"zz", false, 0},
        {"", false, 0},        {"-1", false, 0},       {" 1", true, 1},
        // White space before it does not count among the four characters; a
        // sign does, and a minus only leaves 0 in the data area.
        {"\n\v0100", true, 0x100}, {"+10", true, 0x10},  {"+0x12", true, 0x1},
        {"+12345", true, 0x123},   {"-0", true, 0},      {"-0x0", true, 0},
        {"+", false, 0},           {"-x1", false, 0},
    };
    for (const Case& c : cases) {
        int address = -1;
        EXPECT_EQ(hexAddressValue(c.text, &address), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
}

TEST(ReaderValues, HexBytesKeepTheLowEightBits)
{
    struct Case {
        const char* text;
        bool read;
        int byte;
    };
    const Case cases[] = {
        {"00", true, 0x00},   {"0a", true, 0x0A},        {"FF", true, 0xFF},
        {"1ff", true, 0xFF},  {"123456789abcdef", true, 0xEF},
        {"0x1f", true, 0x1F}, {"-1", true, 0xFF},         {"+2", true, 0x02},
        {"\t7\n", true, 0x07}, {"a<", true, 0x0A},
        {"zz", false, 0},     {"\n", false, 0},           {"-", false, 0},
        {"0x", true, 0x00},   {"x1", false, 0},
    };
    for (const Case& c : cases) {
        unsigned char byte = 0x55;
        EXPECT_EQ(hexByteValue(c.text, &byte), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(byte, c.byte) << c.text;
        }
    }
}

TEST(ReaderValues, CheckSums)
{
    struct Case {
        const char* text;
        bool read;
        int sum;
    };
    const Case cases[] = {
        {"0", true, 0},        {"0x0a", true, 0x0A}, {"0xA", true, 0x0A}, {"0x1ff", true, 0x1F},
        {"0x5az", true, 0x5A}, {"00", false, 0},     {"0X1F", false, 0},  {"0x", false, 0},
        {"0xg", false, 0},     {"1f", false, 0},     {"", false, 0},      {"0x-1", false, 0},
    };
    for (const Case& c : cases) {
        unsigned char sum = 0x55;
        EXPECT_EQ(checkSumValue(c.text, &sum), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(sum, c.sum) << c.text;
        }
    }
}

TEST(ReaderValues, TokensSplitLikeStrtok)
{
    char text[] = "  ab  c=d\te ";
    char* cursor = text;
    EXPECT_STREQ(nextToken(cursor, " "), "ab");
    EXPECT_STREQ(nextToken(cursor, " ="), "c");
    EXPECT_STREQ(nextToken(cursor, " \t"), "d");
    EXPECT_STREQ(nextToken(cursor, " "), "e");
    EXPECT_EQ(nextToken(cursor, " "), nullptr);
    EXPECT_EQ(nextToken(cursor, " "), nullptr);
}

TEST(ReaderValues, ShownTextIsOneLine)
{
    EXPECT_EQ(shownText("a\nb\x01\xff<"), "a.b..<");
}

}  // namespace
