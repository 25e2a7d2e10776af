// Where the decoder looks for the next load after a damaged one. What
// follows a load broken off by a dropout is the rest of its bytes, and what
// follows a load whose check sums differ may be too (its end marker may have
// been a damaged bit): a sync among them is no load. A sync counts there only
// behind a leader tone of 17 ones or more, longer than the bytes of a load
// hold in a row, or behind nothing but tone since a silence or since the
// search began.
//
//   load 1: leader | sync | bytes ... dropout | rest of its bytes | footer | silence
//   load 2: leader (long, or short after a silence) | sync | bytes ...

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "loadfile/MarbekFile.h"
#include "tests/support/SyntheticWave.h"
#include "tests/support/TestFiles.h"

namespace {

using SyntheticWave::Signal;

constexpr int calibrationLeader = 1000;  // bits before the first sync
constexpr int footer = 60;               // bits
constexpr int gap = 2205;                // samples of silence between loads
constexpr int dropout = 300;             // samples of silence inside a load

const std::vector<unsigned> bytesOfA = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28};
const std::vector<unsigned> bytesOfB = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
const std::vector<unsigned> bytesOfC = {0x01, 0x02, 0x03, 0x04, 0x05};

std::unique_ptr<MarbekFile> decoded(const Signal& signal)
{
    signal.write("tape.wav");
    auto file = std::make_unique<MarbekFile>();
    file->setFileFormat(2);
    file->setFormatTwoLimit(1);  // format 1: the bytes in tape order
    EXPECT_EQ(file->decode("tape.wav"), 0);
    return file;
}

// The loads decoded, each named by the bytes it was written with: "A",
// "B", "C" for an intact load, "A!" for one that is damaged, "?" for bytes
// that match none of them.
std::string loadsOf(MarbekFile& file)
{
    std::string names;
    for (int i = 0; i < file.getLoadCount(); ++i) {
        const Load& load = *file.getLoad(i);
        // A load that ended early holds only its whole pairs of bytes.
        const int held = load.isDamaged() ? load.getByteCount() / 2 * 2 : load.getByteCount();
        const std::vector<unsigned char> got(load.data, load.data + held);
        const auto startsLike = [&](const std::vector<unsigned>& bytes, bool whole) {
            const std::size_t length = whole ? bytes.size() : std::min(bytes.size(), got.size());
            return got.size() == length && std::equal(got.begin(), got.end(), bytes.begin());
        };
        char name = '?';
        if (startsLike(bytesOfA, !load.isDamaged()))
            name = 'A';
        else if (startsLike(bytesOfB, true))
            name = 'B';
        else if (startsLike(bytesOfC, true))
            name = 'C';
        names += name;
        if (load.isDamaged())
            names += '!';
        names += ' ';
    }
    return names;
}

// A whole load behind a leader of the given length, then its footer and a
// silence.
void addLoad(Signal& s, const std::vector<unsigned>& bytes, int leader)
{
    s.load(bytes, leader).ones(footer).silence(gap);
}

// Load A read to an end marker with a check sum that does not match its
// bytes: damaged, though nothing broke it off.
void addLoadWithBadCheckSum(Signal& s)
{
    s.ones(calibrationLeader).sync();
    for (unsigned value : bytesOfA)
        s.framed(value);
    s.framed(SyntheticWave::checkSumOf(bytesOfA) ^ 0x10).bit(1);  // an odd count: the end marker follows
}

// Load A with a dropout laid over its fourth byte, its footer and a silence.
void addLoadWithDropout(Signal& s)
{
    Signal upToIt;
    upToIt.ones(calibrationLeader).sync();
    for (int i = 0; i < 3; ++i)
        upToIt.framed(bytesOfA[static_cast<std::size_t>(i)]);
    const auto fourthByte = static_cast<std::ptrdiff_t>(s.samples.size() + upToIt.samples.size());
    s.load(bytesOfA, calibrationLeader).ones(footer).silence(gap);
    std::fill_n(s.samples.begin() + fourthByte + 20, dropout, SyntheticWave::middle);
}

}  // namespace

// After a dropout the search meets the rest of the broken-off load's bytes:
// a sync there behind 16 ones or fewer (a byte 0xFF and its stop bit are
// nine) opens no load; behind a longer tone it is a load's leader and sync.
TEST(SyncAfterDamage, OnlyALeaderToneOpensALoadAfterADropout)
{
    ScratchFolder folder;
    const struct {
        int tone;  // ones before the sync behind the dropout
        const char* loads;
    } cases[] = {
        {9, "A! C "},
        {16, "A! C "},
        {24, "A! B C "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tone);
        Signal s;
        s.ones(calibrationLeader).sync();
        for (int i = 0; i < 4; ++i)
            s.framed(bytesOfA[static_cast<std::size_t>(i)]);
        // The dropout, then bits that the search reads as a byte 0x00 (no
        // sync), and the tone before the sync of B.
        s.silence(dropout).bits("0 00000000");
        addLoad(s, bytesOfB, c.tone);
        addLoad(s, bytesOfC, 300);
        const auto file = decoded(s);
        EXPECT_EQ(loadsOf(*file), c.loads);
        EXPECT_EQ(file->getLoad(0)->getDamage(), Load::Damage::dropout);
    }
}

// A sync behind a short tone is a load's where nothing but that tone lies
// between it and a silence (a load behind a gap may have lost most of its
// leader), or between it and where the search began (the gap search ends 17
// ones into a leader tone, and the sync search takes the rest): whether the
// search began after the silence (a check sum that differs: the footer was
// read up to the silence), met it on the way (a dropout: the search began
// inside the load), or began on the tone (a crackle after the footer: the
// gap search reads on into the next leader).
TEST(SyncAfterDamage, AShortToneAfterASilenceOrWhereTheSearchBeganOpensALoad)
{
    ScratchFolder folder;
    const struct {
        const char* damage;
        void (*addDamagedLoad)(Signal&);
        int leaderOfB;
    } cases[] = {
        {"check sum, silence",
         [](Signal& s) {
             addLoadWithBadCheckSum(s);
             s.ones(footer).silence(gap);
         },
         8},
        {"dropout, silence", addLoadWithDropout, 8},
        {"check sum, crackle",
         [](Signal& s) {
             addLoadWithBadCheckSum(s);
             s.ones(footer).bits("0 00110011 1");
         },
         24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        Signal s;
        c.addDamagedLoad(s);
        addLoad(s, bytesOfB, c.leaderOfB);
        EXPECT_EQ(loadsOf(*decoded(s)), "A! B ");
    }
}

// A dropout breaks its load off: what follows it is no footer, so the load
// has none, and the next load is found as after any damage.
TEST(SyncAfterDamage, ADropoutBreaksItsLoadOff)
{
    ScratchFolder folder;
    Signal s;
    addLoadWithDropout(s);
    addLoad(s, bytesOfB, 300);
    const auto file = decoded(s);
    ASSERT_EQ(loadsOf(*file), "A! B ");
    const Load& broken = *file->getLoad(0);
    EXPECT_EQ(broken.getDamage(), Load::Damage::dropout);
    EXPECT_EQ(broken.getByteCount(), 3);
    EXPECT_EQ(broken.getFooterLength(), 0.0);
}

// The footer of a load whose check sums differ leads into the next sync only
// through a tone: its end marker may have been a start bit turned to 1, and
// then a sync behind it is one of its own bytes.
TEST(SyncAfterDamage, FooterOfADamagedLoadTakesOnlyASyncBehindATone)
{
    ScratchFolder folder;
    {
        SCOPED_TRACE("a start bit read as the end marker");
        Signal s;
        s.ones(calibrationLeader).sync();
        for (int i = 0; i < 4; ++i)
            s.framed(bytesOfA[static_cast<std::size_t>(i)]);
        // The start bit of a byte 0xFF is a 1: the byte before it is taken
        // for the check sum, and 0xFF, its stop bit and 0xA5 read as nine
        // ones of footer and a sync.
        s.bit(1).byte(0xFF).bit(1).framed(0xA5);
        for (std::size_t i = 4; i < bytesOfA.size(); ++i)
            s.framed(bytesOfA[i]);
        s.framed(0x00).bit(1).ones(footer).silence(gap);
        addLoad(s, bytesOfB, 300);
        const auto file = decoded(s);
        EXPECT_EQ(loadsOf(*file), "A! B ");
        EXPECT_EQ(file->getLoad(0)->getDamage(), Load::Damage::checkSum);
    }
    {
        SCOPED_TRACE("a footer tone running into the next sync");
        Signal s;
        addLoadWithBadCheckSum(s);
        s.ones(20);
        addLoad(s, bytesOfB, 0);
        const auto file = decoded(s);
        EXPECT_EQ(loadsOf(*file), "A! B ");
        EXPECT_EQ(file->getLoad(0)->getGapLength(), 0.0);  // no gap: the footer read B's sync
    }
}
