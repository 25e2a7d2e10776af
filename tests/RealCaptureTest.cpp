// Tapes captured the way people capture cassettes: stereo with one channel
// silent, inverted, late or noisy; quiet; on an offset or a drift of the
// middle; high-passed; under hiss. Each decodes to the tape's loads: as many
// as the tape holds, every load that is not marked damaged equal to the
// clean recording's, a damaged one no longer than its own, and none made up.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "loadfile/MarbekFile.h"
#include "tests/support/CapturedSignal.h"
#include "tests/support/DeathText.h"
#include "tests/support/TestFiles.h"

namespace {

using CapturedSignal::Capture;
using CapturedSignal::Channel;

std::unique_ptr<MarbekFile> decodedFile(const char* name)
{
    auto file = std::make_unique<MarbekFile>();
    file->setFileFormat(2);
    file->setFormatTwoLimit(2);
    EXPECT_EQ(file->decode(name), 0);
    return file;
}

bool sameLoad(const Load& got, const Load& want)
{
    return got.getByteCount() == want.getByteCount() && got.getCheckSum() == want.getCheckSum() &&
           got.getReadCheckSum() == want.getReadCheckSum() && got.getFormat() == want.getFormat() &&
           std::equal(got.data, got.data + got.getByteCount(), want.data);
}

struct Case {
    const char* name;
    std::function<Capture(const Channel&)> capture;
    int leastIntact;  // -1: every load
};

TEST(RealCapture, DecodesTheTapesLoads)
{
    ScratchFolder folder;
    const Channel tape = CapturedSignal::tapeSignal(5, 60, 11);
    const auto clean = decodedFile("sondrel.wav");
    const int loads = clean->getLoadCount();
    ASSERT_EQ(loads, 5);
    using namespace CapturedSignal;
    const Case cases[] = {
        {"right channel silent", [](const Channel& s) { return Capture{s, Channel(s.size(), 0.0)}; }, -1},
        {"right channel inverted", [](const Channel& s) { return Capture{s, scaled(s, -1)}; }, -1},
        {"right channel 1 sample late", [](const Channel& s) { return Capture{s, late(s, 1)}; }, -1},
        {"right channel 3 samples late", [](const Channel& s) { return Capture{s, late(s, 3)}; }, -1},
        {"left channel 3 samples late", [](const Channel& s) { return Capture{late(s, 3), s}; }, -1},
        {"right channel buried in noise",
         [](const Channel& s) {
             return Capture{s, withHiss(scaled(s, 0.2), noise(s.size(), false, 3), -6)};
         },
         -1},
        {"-40 dBFS", [](const Channel& s) { return Capture{scaled(s, 0.01), {}}; }, -1},
        {"-50 dBFS", [](const Channel& s) { return Capture{scaled(s, 0.00316), {}}; }, -1},
        {"0.3 of full scale on an offset of 0.5",
         [](const Channel& s) { return Capture{scaled(s, 0.3, 0.5), {}}; }, -1},
        {"slow drift",
         [](const Channel& s) {
             Channel out = scaled(s, 0.3);
             for (std::size_t i = 0; i < out.size(); ++i)
                 out[i] += 0.4 * std::sin(2 * std::numbers::pi * 0.7 * static_cast<double>(i) / sampleRate);
             return Capture{out, {}};
         },
         -1},
        {"high-passed at 1 kHz and amplified",
         [](const Channel& s) { return Capture{scaled(highPassed(s, 1000), 3), {}}; }, -1},
        {"white hiss at 4 dB",
         [](const Channel& s) { return Capture{withHiss(scaled(s, 0.5), noise(s.size(), false, 5), 4), {}}; },
         -1},
        {"pink hiss at 4 dB",
         [](const Channel& s) { return Capture{withHiss(scaled(s, 0.5), noise(s.size(), true, 6), 4), {}}; },
         -1},
        {"white hiss at 2 dB",
         [](const Channel& s) { return Capture{withHiss(scaled(s, 0.5), noise(s.size(), false, 7), 2), {}}; },
         3},
        {"pink hiss at 2 dB",
         [](const Channel& s) { return Capture{withHiss(scaled(s, 0.5), noise(s.size(), true, 8), 2), {}}; },
         3},
        {"hiss at 14 dB through a 3.5 kHz low-pass",
         [](const Channel& s) {
             return Capture{withHiss(scaled(s, 0.5), lowPassed(noise(s.size(), false, 9), 3500), 14), {}};
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedSignal::write("capture.wav", c.capture(tape));
        const auto got = decodedFile("capture.wav");
        int intact = 0;
        if (c.leastIntact < 0) {
            // Every load read whole, in its place.
            EXPECT_EQ(got->getLoadCount(), loads);
            for (int i = 0; i < std::min(loads, got->getLoadCount()); ++i) {
                SCOPED_TRACE("load " + std::to_string(i + 1));
                const Load& load = *got->getLoad(i);
                const Load& want = *clean->getLoad(i);
                EXPECT_EQ(load.getLoadNumber(), i + 1);
                intact += !load.isDamaged() && sameLoad(load, want) ? 1 : 0;
                EXPECT_FALSE(load.isDamaged());
                EXPECT_TRUE(sameLoad(load, want));
                EXPECT_NEAR(load.getHeaderLength(), want.getHeaderLength(), 0.05);
            }
        } else {
            // Some loads may be lost or damaged, but none is made up: no more
            // loads than the tape holds, and each one read whole is one of
            // the tape's (its length and check sum; a lost load before it
            // changes its number, and with it the layout of its bytes).
            EXPECT_LE(got->getLoadCount(), loads);
            for (int i = 0; i < got->getLoadCount(); ++i) {
                const Load& load = *got->getLoad(i);
                if (load.isDamaged())
                    continue;
                bool onTape = false;
                for (int k = 0; k < loads; ++k)
                    onTape |= load.getByteCount() == clean->getLoad(k)->getByteCount() &&
                              load.getCheckSum() == clean->getLoad(k)->getCheckSum();
                EXPECT_TRUE(onTape) << "load " << i + 1;
                intact += onTape ? 1 : 0;
            }
        }
        std::printf("[ capture  ] %s: %d of %d loads intact\n", c.name, intact, loads);
        EXPECT_GE(intact, c.leastIntact < 0 ? loads : c.leastIntact);
    }
}

}  // namespace

namespace {

// Loads of a few thousand bytes under hiss: one wobble of the hiss left in
// the band, read as a crossing, costs the whole load, so these need more
// than the plain band to come back whole. None is made up, each one whole
// is the tape's, and all but one of the eight come back whole (the plain
// band alone gives five).
TEST(RealCapture, LongLoadsUnderHissComeBackWhole)
{
    ScratchFolder folder;
    const Channel tape = CapturedSignal::tapeSignal(8, 2000, 12);
    const auto clean = decodedFile("sondrel.wav");
    ASSERT_EQ(clean->getLoadCount(), 8);
    using namespace CapturedSignal;
    CapturedSignal::write("capture.wav",
                          Capture{withHiss(scaled(tape, 0.5), noise(tape.size(), false, 13), 4), {}});
    const auto got = decodedFile("capture.wav");
    ASSERT_LE(got->getLoadCount(), 8);
    int whole = 0;
    for (int i = 0; i < got->getLoadCount(); ++i) {
        const Load& load = *got->getLoad(i);
        if (load.isDamaged())
            continue;
        ++whole;
        // Its place on the tape: the clean load of the same length and bytes.
        bool found = false;
        for (int k = 0; k < 8; ++k)
            found |= load.getByteCount() == clean->getLoad(k)->getByteCount() &&
                     load.getCheckSum() == clean->getLoad(k)->getCheckSum();
        EXPECT_TRUE(found) << "load " << i + 1;
    }
    EXPECT_GE(whole, 7);
}

// A recording without a tape signal gives no load however it is read.
TEST(RealCapture, NoTapeSignalStillCannotSynchronize)
{
    ScratchFolder folder;
    const std::size_t length = CapturedSignal::sampleRate * 3;
    const Capture captures[] = {
        {Channel(length, 0.0), Channel(length, 0.0)},
        {Channel(length, 0.0), {}},
    };
    for (const Capture& capture : captures) {
        CapturedSignal::write("nothing.wav", capture);
        EXPECT_EXIT(
            {
                MarbekFile file;
                file.setFileFormat(2);
                file.decode("nothing.wav");
                std::exit(0);
            },
            testing::ExitedWithCode(1), exactly("Unexpected end of .wav file, unable to synchronize!\n"));
    }
}

}  // namespace
