// Damage on a tape ends only the load it is in: every intact load decodes
// as it does from the same tape without the damage, the damaged load is
// named with its cause and its place, and the loads keep their numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "loadfile/MarbekFile.h"
#include "tests/support/CaptureTape.h"
#include "tests/support/DamagedTape.h"
#include "tests/support/TestFiles.h"

namespace {

using DamagedTape::Damage;

std::unique_ptr<MarbekFile> decoded(const DamagedTape::Tape& tape)
{
    tape.signal.write("tape.wav");
    auto file = std::make_unique<MarbekFile>();
    file->setFileFormat(2);
    file->setFormatTwoLimit(2);
    EXPECT_EQ(file->decode("tape.wav"), 0);
    return file;
}

TEST(TapeDamage, EndsOnlyTheLoadItIsIn)
{
    ScratchFolder folder;
    struct Case {
        const char* name;
        Damage damage;
        Load::Damage cause;  // none: whichever the damage gives
        int byteCount;       // of the damaged load; -1: whatever was read
    };
    const Case cases[] = {
        {"bad stop bit in a data byte", Damage::dataStopBit, Load::Damage::badStopBit, 123},
        {"bad stop bit in the check-sum byte", Damage::checkSumStopBit, Load::Damage::badStopBit, 300},
        {"bad stop bit in the sync after a footer", Damage::syncStopBit, Load::Damage::badStopBit, 0},
        // Noise gives a bad stop bit or a byte read as the end marker, with
        // check sums that differ.
        {"noise over a load", Damage::noise, Load::Damage::none, -1},
        {"dropout in a load", Damage::dropout, Load::Damage::dropout, -1},
        {"recording cut inside a load", Damage::cut, Load::Damage::recordingEnd, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DamagedTape::Tape tape = DamagedTape::build(c.damage);
        const auto clean = decoded(DamagedTape::build(c.damage, false));
        const auto damaged = decoded(tape);
        ASSERT_EQ(clean->getLoadCount(), DamagedTape::loadCount);
        ASSERT_EQ(damaged->getLoadCount(), DamagedTape::loadCount);
        for (int i = 0; i < DamagedTape::loadCount; ++i) {
            SCOPED_TRACE("load " + std::to_string(i + 1));
            const Load& got = *damaged->getLoad(i);
            const Load& want = *clean->getLoad(i);
            EXPECT_FALSE(want.isDamaged());
            EXPECT_EQ(got.getLoadNumber(), i + 1);
            if (i + 1 == tape.damagedLoad) {
                EXPECT_TRUE(got.isDamaged());
                if (c.cause != Load::Damage::none) {
                    EXPECT_EQ(got.getDamage(), c.cause);
                    EXPECT_FALSE(got.getCheckSumRead());
                }
                EXPECT_NEAR(got.getDamagePlace(), DamagedTape::secondsAt(tape.damageAt), 0.05);
                if (c.byteCount >= 0) {
                    EXPECT_EQ(got.getByteCount(), c.byteCount);
                }
                // What was read before the damage is kept.
                const int kept = std::min(got.getByteCount(), 100);
                EXPECT_EQ(0, std::memcmp(got.data, want.data, static_cast<std::size_t>(kept)));
                continue;
            }
            EXPECT_FALSE(got.isDamaged());
            EXPECT_EQ(got.getByteCount(), want.getByteCount());
            EXPECT_EQ(got.getCheckSum(), want.getCheckSum());
            EXPECT_EQ(got.getReadCheckSum(), want.getReadCheckSum());
            EXPECT_EQ(0, std::memcmp(got.data, want.data, sizeof got.data));
            EXPECT_EQ(got.getHeaderLength(), want.getHeaderLength());
            if (i + 2 == tape.damagedLoad && c.damage == Damage::syncStopBit) {
                // The footer runs to the end of the next sync, whose stop bit
                // is a 0 cycle, half as long as the 1 it stands for.
                EXPECT_NEAR(got.getFooterLength(), want.getFooterLength(), 7.0 / 2 / 22050);
            } else {
                EXPECT_EQ(got.getFooterLength(), want.getFooterLength());
            }
            EXPECT_EQ(got.getGapLength(), want.getGapLength());
        }
    }
}

// Captures as people make them, each against the same tape without the
// fault: only the loads on the tape are counted, no load vanishes, and a
// damaged load holds nothing but its own bytes at their own addresses.
namespace capture {

using CaptureTape::Tape;

std::unique_ptr<MarbekFile> decodedCapture(const Tape& tape)
{
    tape.signal.write("capture.wav");
    auto file = std::make_unique<MarbekFile>();
    file->setFileFormat(2);
    file->setFormatTwoLimit(2);
    EXPECT_EQ(file->decode("capture.wav"), 0);
    return file;
}

struct Expected {
    int loads = CaptureTape::loadCount;
    int damagedLoad = 0;                       // 0: every load intact
    Load::Damage cause = Load::Damage::none;   // none: any
    std::size_t place = 0;                     // sample of the damage
    int byteCount = -1;                        // of the damaged load; -1: any
    bool checkSumRead = false;                 // of the damaged load
    std::vector<std::size_t> noiseAt = {};     // samples of noise taken for no load
    bool anyNoise = false;                     // noise lines not counted
};

// Every load against the clean tape's; `what` names the capture.
void expectOnlyTheTapesLoads(const MarbekFile& got, const MarbekFile& clean, const Expected& e)
{
    MarbekFile& g = const_cast<MarbekFile&>(got);
    MarbekFile& c = const_cast<MarbekFile&>(clean);
    ASSERT_EQ(g.getLoadCount(), e.loads);
    for (int i = 0; i < e.loads; ++i) {
        SCOPED_TRACE("load " + std::to_string(i + 1));
        const Load& load = *g.getLoad(i);
        const Load& want = *c.getLoad(i);
        EXPECT_FALSE(want.isDamaged());
        EXPECT_EQ(load.getLoadNumber(), i + 1);
        if (i + 1 != e.damagedLoad) {
            EXPECT_FALSE(load.isDamaged()) << load.getDamagePlace();
            EXPECT_EQ(load.getByteCount(), want.getByteCount());
            EXPECT_EQ(load.getCheckSum(), want.getCheckSum());
            EXPECT_EQ(load.getReadCheckSum(), want.getReadCheckSum());
            EXPECT_EQ(0, std::memcmp(load.data, want.data, sizeof load.data));
            continue;
        }
        EXPECT_TRUE(load.isDamaged());
        if (e.cause != Load::Damage::none) {
            EXPECT_EQ(load.getDamage(), e.cause);
        }
        EXPECT_NEAR(load.getDamagePlace(), CaptureTape::secondsAt(e.place), 0.05);
        if (e.byteCount >= 0) {
            EXPECT_EQ(load.getByteCount(), e.byteCount);
        }
        EXPECT_EQ(load.getCheckSumRead(), e.checkSumRead);
        EXPECT_LE(load.getByteCount(), want.getByteCount());
        // Its own bytes at their own addresses, as far as they go; a byte
        // counted but never paired stays 0.
        int moved = 0;
        for (int a = 0; a < Load::dataSize; ++a)
            moved += load.data[a] != 0 && load.data[a] != want.data[a] ? 1 : 0;
        EXPECT_EQ(moved, 0);
    }
    std::vector<double> noise = g.getNoisePlaces();
    if (e.anyNoise)
        return;
    ASSERT_EQ(noise.size(), e.noiseAt.size());
    for (std::size_t i = 0; i < noise.size(); ++i)
        EXPECT_NEAR(noise[i], CaptureTape::secondsAt(e.noiseAt[i]), 0.05);
}

// Bits as hiss may form them: a byte's worth of bits, two framed bytes, the
// stop bit and `ones` one bits, a sync, and bits that frame nothing.
SyntheticWave::Signal falseSync(int ones)
{
    SyntheticWave::Signal s;
    s.bits("1 1").framed(0x3C).framed(0x5E).ones(ones).sync().bits("1 0 1 1 0 1 0 0");
    return s;
}

TEST(TapeCaptures, CountOnlyTheLoadsOnTheTapeAndKeepTheirBytesInPlace)
{
    ScratchFolder folder;
    const Tape cleanTape = CaptureTape::build();
    const CaptureTape::Layout& at = cleanTape.layout;
    const auto clean = decodedCapture(cleanTape);
    ASSERT_EQ(clean->getLoadCount(), CaptureTape::loadCount);

    struct Case {
        std::string name;
        Tape tape;
        Expected expected;
    };
    std::vector<Case> cases;
    // A 20 ms dropout anywhere in the bytes of the 0xA5 load: what follows it
    // is the rest of that load, however much of it frames as a sync.
    for (int k = 0; k < 48; ++k) {
        const std::size_t from = at.byteStart[20] + static_cast<std::size_t>(k) * 173;
        Tape t = cleanTape;
        CaptureTape::dropout(t, from, CaptureTape::sampleRate / 50);
        cases.push_back({"20 ms dropout at " + std::to_string(from), t,
                         {.damagedLoad = 3, .cause = Load::Damage::dropout, .place = from}});
    }
    {
        CaptureTape::BitFaults f;
        f.syncStopBit = true;
        Tape t = CaptureTape::build(f);
        cases.push_back({"0 stop bit in the sync after a silent gap", t,
                         {.damagedLoad = 4, .cause = Load::Damage::badStopBit,
                          .place = t.layout.bytesStart[3], .byteCount = 0}});
    }
    // Dropouts of 30 and 50 ms where load 2's bytes begin: over its whole
    // sync, its stop bit, its first byte.
    for (int ms : {30, 50}) {
        for (std::size_t from : {at.syncStart[1], at.bytesStart[1] - 7, at.bytesStart[1],
                                 at.bytesStart[1] + 40}) {
            Tape t = cleanTape;
            CaptureTape::dropout(t, from, static_cast<std::size_t>(CaptureTape::sampleRate * ms / 1000));
            cases.push_back({std::to_string(ms) + " ms dropout at " + std::to_string(from), t,
                             {.damagedLoad = 2, .place = from}});
        }
    }
    // The recording ends right after the last load's end marker: before the
    // filler of an even load, after the check sum's stop bit of an odd one.
    {
        Tape t = cleanTape;
        t.signal.samples.resize(at.endMarkerEnd[5]);
        cases.push_back({"recording ends after the last end marker", t, {}});
        Tape odd = cleanTape;
        odd.signal.samples.resize(at.endMarkerEnd[4]);
        cases.push_back({"recording ends after an odd load's end marker", odd, {.loads = 5}});
    }
    {
        CaptureTape::BitFaults f;
        f.badStopBit = 123;
        Tape t = CaptureTape::build(f);
        cases.push_back({"lone bad stop bit", t,
                         {.damagedLoad = 3, .cause = Load::Damage::badStopBit,
                          .place = t.layout.byteStart[124], .byteCount = 400,
                          .checkSumRead = true}});
        // A second bad stop bit among the eight bytes behind the first: no
        // framing, the load ends at the first. Eight bytes on, it is a lone
        // bad bit of its own, and the load reads on past both.
        f.secondBadStopBit = 131;
        Tape two = CaptureTape::build(f);
        cases.push_back({"seven framed bytes between two bad stop bits", two,
                         {.damagedLoad = 3, .cause = Load::Damage::badStopBit,
                          .place = two.layout.byteStart[124], .byteCount = 123}});
        f.secondBadStopBit = 132;
        two = CaptureTape::build(f);
        cases.push_back({"eight framed bytes between two bad stop bits", two,
                         {.damagedLoad = 3, .cause = Load::Damage::badStopBit,
                          .place = two.layout.byteStart[124], .byteCount = 400,
                          .checkSumRead = true}});
        // Read on past the bad bit, then a dropout: the load ends there,
        // named at its first bad bit.
        Tape d = t;
        CaptureTape::dropout(d, d.layout.byteStart[300] + 20, CaptureTape::sampleRate / 50);
        cases.push_back({"lone bad stop bit, then a dropout", d,
                         {.damagedLoad = 3, .cause = Load::Damage::badStopBit,
                          .place = d.layout.byteStart[124]}});
        f = {};
        f.badMiddleBit = 60;
        Tape m = CaptureTape::build(f);
        cases.push_back({"lone bad middle bit", m,
                         {.damagedLoad = 3, .cause = Load::Damage::badStopBit,
                          .place = m.layout.byteStart[121], .byteCount = 400,
                          .checkSumRead = true}});
    }
    // Tone-like hiss in the gap after load 2 and, in it, what reads as a
    // sync behind 16 one bits, one short of a leader tone: no load, a line
    // of noise where it lies.
    {
        Tape t = cleanTape;
        const SyntheticWave::Signal hiss = falseSync(15);
        const std::size_t from = at.gapStart[1] + 1000;
        std::copy(hiss.samples.begin(), hiss.samples.end(),
                  t.signal.samples.begin() + static_cast<std::ptrdiff_t>(from));
        cases.push_back({"false sync behind 16 one bits in a gap", t,
                         {.noiseAt = {from + hiss.samples.size()}}});
    }
    // Hiss at 14 dB through a low-pass over the whole tape, with seeds
    // whose hiss holds what reads as a sync in a gap.
    for (unsigned seed : {5u, 9u, 12u, 20u}) {
        Tape t = cleanTape;
        CaptureTape::filteredHiss(t, 0.2, seed);
        cases.push_back({"filtered hiss, seed " + std::to_string(seed), t, {.anyNoise = true}});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = decodedCapture(c.tape);
        expectOnlyTheTapesLoads(*got, *clean, c.expected);
    }
}

// A tremolo deep enough to silence the signal five times a second damages
// every load, but adds none: the bits between two troughs are the rest of a
// load, not one of their own, and no load takes bytes from another place.
TEST(TapeCaptures, ATremoloAddsNoLoad)
{
    ScratchFolder folder;
    const Tape cleanTape = CaptureTape::build();
    const auto clean = decodedCapture(cleanTape);
    Tape t = cleanTape;
    std::vector<unsigned char>& v = t.signal.samples;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double gain =
            0.01 + 0.99 * (0.5 + 0.5 * std::cos(2 * 3.14159265358979 * 5.0 * static_cast<double>(i) /
                                                CaptureTape::sampleRate));
        v[i] = static_cast<unsigned char>(std::lround(128 + (v[i] - 128.0) * gain));
    }
    const auto got = decodedCapture(t);
    ASSERT_EQ(got->getLoadCount(), CaptureTape::loadCount);
    for (int i = 0; i < CaptureTape::loadCount; ++i) {
        SCOPED_TRACE("load " + std::to_string(i + 1));
        const Load& load = *got->getLoad(i);
        const Load& want = *clean->getLoad(i);
        EXPECT_LE(load.getByteCount(), want.getByteCount());
        if (load.getFormat() != 1)
            continue;  // the halves of a load cut short meet where its own count puts them
        int moved = 0;
        for (int a = 0; a < Load::dataSize; ++a)
            moved += load.data[a] != 0 && load.data[a] != want.data[a] ? 1 : 0;
        EXPECT_EQ(moved, 0);
    }
}

// The other side of that boundary: behind 17 one bits, a leader tone, the
// same sync opens a load of its own, damaged at once, and the loads after it
// move up by one.
TEST(TapeCaptures, ASyncBehindALeaderToneIsALoadEvenWithoutBytes)
{
    ScratchFolder folder;
    Tape t = CaptureTape::build();
    const SyntheticWave::Signal hiss = falseSync(16);
    const std::size_t from = t.layout.gapStart[1] + 1000;
    std::copy(hiss.samples.begin(), hiss.samples.end(),
              t.signal.samples.begin() + static_cast<std::ptrdiff_t>(from));
    const auto got = decodedCapture(t);
    ASSERT_EQ(got->getLoadCount(), CaptureTape::loadCount + 1);
    EXPECT_TRUE(got->getNoisePlaces().empty());
    const Load& load = *got->getLoad(2);
    EXPECT_EQ(load.getDamage(), Load::Damage::noStartBit);
    EXPECT_EQ(load.getByteCount(), 0);
    EXPECT_NEAR(load.getDamagePlace(), CaptureTape::secondsAt(from + hiss.samples.size()), 0.05);
    EXPECT_EQ(got->getLoad(3)->getByteCount(), 400);
    EXPECT_FALSE(got->getLoad(3)->isDamaged());
}

}  // namespace capture

}  // namespace
