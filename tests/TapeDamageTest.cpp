// Damage on a tape ends only the load it is in: every intact load decodes
// as it does from the same tape without the damage, the damaged load is
// named with its cause and its place, and the loads keep their numbers.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "loadfile/MarbekFile.h"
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

}  // namespace
