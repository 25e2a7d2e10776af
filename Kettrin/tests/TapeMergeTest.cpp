// The matching and combining of loads across captures, on loads built in
// memory: plain loads as the decoder leaves them.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Kettrin/TapeMerge.h"

namespace {

std::vector<unsigned char> bytesOf(int n, int length)
{
    std::vector<unsigned char> bytes;
    for (int i = 0; i < length; ++i)
        bytes.push_back(static_cast<unsigned char>(i * 7 + n * 31));
    return bytes;
}

unsigned char checkSumOf(const std::vector<unsigned char>& bytes)
{
    unsigned sum = 0xA5;
    for (unsigned char value : bytes)
        sum += value;
    return static_cast<unsigned char>(0xFF - (sum & 0xFF));
}

// A plain load read whole, intact unless `damage` says otherwise.
Load wholeLoad(int number, const std::vector<unsigned char>& bytes,
               Load::Damage damage = Load::Damage::none)
{
    Load load;
    load.setLoadNumber(number);
    load.setFormat(1);
    load.setByteCount(static_cast<int>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), load.data);
    load.setCheckSum(checkSumOf(bytes));
    load.setReadCheckSum(damage == Load::Damage::checkSum ? 0 : checkSumOf(bytes));
    load.setCheckSumRead(true);
    load.setDamage(damage, damage == Load::Damage::none ? 0.0 : 1.5);
    return load;
}

// A load broken off after `count` bytes, with none stored.
Load brokenLoad(int number, int count, Load::Damage damage, double place)
{
    Load load;
    load.setLoadNumber(number);
    load.setFormat(1);
    load.setByteCount(count);
    load.setDamage(damage, place);
    return load;
}

std::vector<std::string> linesOf(const TapeMerge& merge)
{
    std::vector<std::string> lines;
    for (const MergedLoad& load : merge.loads)
        lines.push_back(load.line);
    return lines;
}

int plain(int) { return 1; }

}  // namespace

TEST(TapeMerge, DamageWordedAsTheDamageLinesWithoutNumberAndCount)
{
    struct Case {
        Load::Damage damage;
        int count;
        std::string cause;
    };
    const Case cases[] = {
        {Load::Damage::badStopBit, 211, "bad stop bit at 40.12 s"},
        {Load::Damage::badStopBit, 1, "bad stop bit at 40.12 s"},
        {Load::Damage::noStartBit, 0, "no start bit after its sync at 40.12 s"},
        {Load::Damage::dropout, 12, "cut short by a dropout at 40.12 s"},
        {Load::Damage::recordingEnd, 7, "cut short by the end of the recording at 40.12 s"},
        {Load::Damage::tooLong, 8192, "longer than the 8192-byte data area at 40.12 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(damageCause(brokenLoad(12, c.count, c.damage, 40.12)), c.cause);
    Load sums = wholeLoad(3, {1, 2, 3}, Load::Damage::checkSum);
    sums.setDamage(Load::Damage::checkSum, 12.3);
    EXPECT_EQ(damageCause(sums), "read 00, calculated 54 at 12.30 s");
}

// A copy that holds no bytes (broken off at its first byte) matches by its
// place alone; one capture that holds only the last load matches it there.
TEST(TapeMerge, CopiesWithoutBytesAndShortCapturesKeepTheirPlace)
{
    const std::vector<Capture> captures = {
        {"a.wav", {wholeLoad(1, bytesOf(1, 40)), wholeLoad(2, bytesOf(2, 30)), wholeLoad(3, bytesOf(3, 20))}},
        {"b.wav",
         {wholeLoad(1, bytesOf(1, 40)), brokenLoad(2, 0, Load::Damage::noStartBit, 2.0),
          wholeLoad(3, bytesOf(3, 20))}},
        {"c.wav", {wholeLoad(1, bytesOf(3, 20))}},
    };
    const TapeMerge merge = mergeCaptures(captures, plain);
    EXPECT_EQ(merge.refusal, "");
    EXPECT_EQ(linesOf(merge), (std::vector<std::string>{"Load 1: from a.wav", "Load 2: from a.wav",
                                                        "Load 3: from a.wav"}));
}

TEST(TapeMerge, TwoIntactCopiesThatDifferGoByTheEarlierCapture)
{
    std::vector<unsigned char> other = bytesOf(1, 40);
    other[3] += 1;
    other[9] -= 1;
    const std::vector<Capture> captures = {
        {"a.wav", {wholeLoad(1, other)}},
        {"b.wav", {wholeLoad(1, bytesOf(1, 40))}},
    };
    const TapeMerge merge = mergeCaptures(captures, plain);
    ASSERT_EQ(merge.loads.size(), 1U);
    EXPECT_EQ(merge.loads[0].line, "Load 1: from a.wav; intact copies differ, 1 of 2 hold these bytes");
    EXPECT_EQ(merge.loads[0].load.data[3], other[3]);
}

// Two damaged copies that disagree on a byte, and no third: the copy broken
// off before its end holds it as framed, the whole one has a wrong byte
// somewhere; the result fails the check sum and stays damaged.
TEST(TapeMerge, TwoDamagedCopiesThatDisagreeStayDamaged)
{
    std::vector<unsigned char> wrong = bytesOf(1, 40);
    wrong[5] ^= 0x10;
    wrong[30] ^= 0x01;
    Load broken = wholeLoad(1, bytesOf(1, 40));
    broken.setCheckSumRead(false);
    broken.setByteCount(21);  // pairs 0-9 stored
    broken.setDamage(Load::Damage::badStopBit, 4.25);
    std::fill(broken.data + 20, broken.data + 40, 0);
    const std::vector<Capture> captures = {
        {"whole.wav", {wholeLoad(1, wrong, Load::Damage::checkSum)}},
        {"broken.wav", {broken}},
    };
    const TapeMerge merge = mergeCaptures(captures, plain);
    ASSERT_EQ(merge.loads.size(), 1U);
    const Load& load = merge.loads[0].load;
    char sums[32];
    std::snprintf(sums, sizeof sums, "read 00, calculated %02x", static_cast<unsigned>(checkSumOf(wrong)));
    EXPECT_EQ(merge.loads[0].line,
              std::string("Load 1: damaged in every capture; ") + sums + " at 1.50 s in whole.wav");
    EXPECT_TRUE(load.isDamaged());
    EXPECT_EQ(load.getByteCount(), 40);
    EXPECT_EQ(load.data[5], bytesOf(1, 40)[5]);  // from the copy broken off later
    EXPECT_EQ(load.data[30], wrong[30]);         // only the whole copy holds it
}

// A load read on to its end past a bad stop bit, whose check sums agree: one
// copy stays as its decode left it, damaged; two that agree make it whole.
TEST(TapeMerge, ACopyReadOnPastDamageIsWholeOnlyWithAnother)
{
    Load readOn = wholeLoad(1, bytesOf(1, 40));
    readOn.setDamage(Load::Damage::badStopBit, 3.0);
    const TapeMerge one = mergeCaptures({{"a.wav", {readOn}}}, plain);
    ASSERT_EQ(one.loads.size(), 1U);
    EXPECT_EQ(one.loads[0].line, "Load 1: damaged in every capture; bad stop bit at 3.00 s in a.wav");
    EXPECT_TRUE(one.loads[0].load.isDamaged());

    const TapeMerge two = mergeCaptures({{"a.wav", {readOn}}, {"b.wav", {readOn}}}, plain);
    ASSERT_EQ(two.loads.size(), 1U);
    EXPECT_EQ(two.loads[0].line, "Load 1: bytes 0-39 from a.wav; checksum matches");
    EXPECT_FALSE(two.loads[0].load.isDamaged());
}
