// Loads written as a recording decode back to the same loads.
//
// The writer counts a leader without its sync and a footer from the end of
// the last pair; the decoder measures a header up to the end of its sync and a
// footer from the check sum's end marker. So a decoded header is longer by
// the sync (105 samples at 22050 Hz), and a decoded footer differs by the bits
// between the end marker and the end of the last pair: nine 1 bits more when
// the tape bytes are odd (filler and stop bit), the end marker's one bit less
// when they are even. Loads without silence between them share the tone
// between them evenly; a gap is measured from where the footer meets the
// silence to the first crossing of the next leader, within a bit. The last
// footer runs to the end of the recording, through any silence after it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "loadfile/ByteValues.h"
#include "loadfile/MarbekFile.h"
#include "tests/support/MarbekFileInspector.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr double sampleTime = 1.0 / 22050;  // the signal's own unit at any rate
constexpr double bitTime = 14 * sampleTime;
constexpr int syncSamples = 105;

struct LoadPlan {
    int count;
    double gap;
    double header = 0.4;
    double footer = 0.25;
};

// A load's data bytes, as values in tape order, and its check sum.
struct TapeLoad {
    std::vector<unsigned char> values;
    unsigned char checkSum;
};

TapeLoad tapeLoad(int count, unsigned seed)
{
    std::mt19937 random(seed);
    TapeLoad load{{}, 0};
    unsigned sum = 0xA5;
    for (int i = 0; i < count; ++i) {
        load.values.push_back(static_cast<unsigned char>(random() & 0xFF));
        sum += load.values.back();
    }
    load.checkSum = static_cast<unsigned char>(0xFF - (sum & 0xFF));
    return load;
}

// The data area of a decoded load: format 1 holds the values (and the check
// sum behind an odd count); format 2 the two halves of every pair that holds
// a data byte, merged.
Load layout(const TapeLoad& tape, int format)
{
    Load load;
    const int n = static_cast<int>(tape.values.size());
    load.setFormat(format);
    load.setByteCount(n);
    load.setCheckSum(tape.checkSum);
    std::vector<unsigned char> registers;
    for (unsigned char value : tape.values)
        registers.push_back(reverseBits(value));
    registers.push_back(reverseBits(tape.checkSum));
    if (format == 1) {
        for (int i = 0; i < n; ++i)
            load.data[i] = tape.values[static_cast<std::size_t>(i)];
        if (n % 2 == 1)
            load.data[n] = tape.checkSum;
        return load;
    }
    const int half = (n + 1) / 2;
    for (int k = 0; k < half; ++k)
        interleaveBits(registers[static_cast<std::size_t>(2 * k)],
                       registers[static_cast<std::size_t>(2 * k + 1)], &load.data[k],
                       &load.data[half + k]);
    return load;
}

// Bits of a tone of the given length: one more while the time written,
// (bytes + 1) / bytes per second, is below the length.
int toneBits(double seconds, int rate, int bits, int channels)
{
    const int bytesPerBit = 14 * (rate / 22050) * channels * (bits / 8);
    const int bytesPerSecond = rate * channels * (bits / 8);
    int count = 0;
    while ((count * bytesPerBit + 1.0) / bytesPerSecond < seconds)
        ++count;
    return count;
}

struct Case {
    int rate, bits, channels;
    int formatTwoLimit;  // loads numbered below it are format 2
    std::vector<LoadPlan> loads;
};

class TapeRoundTrip : public testing::TestWithParam<Case> {
protected:
    ScratchFolder folder;
};

// Writes the loads with the recording writer, then decodes the recording.
std::unique_ptr<MarbekFile> writeAndDecode(const Case& c, std::vector<TapeLoad>& tapes)
{
    {
        auto writer = std::make_unique<MarbekFile>();
        for (std::size_t i = 0; i < c.loads.size(); ++i) {
            const LoadPlan& plan = c.loads[i];
            tapes.push_back(tapeLoad(plan.count, static_cast<unsigned>(i + 1) * 7919u));
            const int format = static_cast<int>(i) + 1 < c.formatTwoLimit ? 2 : 1;
            Load load = layout(tapes.back(), format);
            load.setHeaderLength(i == 0 ? 1.0 : plan.header);
            load.setFooterLength(plan.footer);
            load.setGapLength(plan.gap);
            MarbekFileInspector::loads(*writer).push_back(load);
        }
        writer->writeWav("roundtrip.wav", c.rate, c.bits, c.channels);
    }  // the recording is complete once its writer is gone
    auto reader = std::make_unique<MarbekFile>();
    reader->setFileFormat(2);
    reader->setFormatTwoLimit(c.formatTwoLimit);
    EXPECT_EQ(reader->decode("roundtrip.wav"), 0);
    return reader;
}

TEST_P(TapeRoundTrip, DecodesWhatWasWritten)
{
    const Case& c = GetParam();
    std::vector<TapeLoad> tapes;
    std::unique_ptr<MarbekFile> file = writeAndDecode(c, tapes);
    ASSERT_EQ(file->getLoadCount(), static_cast<int>(c.loads.size()));

    const double near = 3 * sampleTime;
    auto header = [&](std::size_t i) {
        return toneBits(i == 0 ? 1.0 : c.loads[i].header, c.rate, c.bits, c.channels);
    };
    for (std::size_t i = 0; i < c.loads.size(); ++i) {
        SCOPED_TRACE("load " + std::to_string(i + 1));
        const LoadPlan& plan = c.loads[i];
        const Load& decoded = *file->getLoad(static_cast<int>(i));
        const int format = static_cast<int>(i) + 1 < c.formatTwoLimit ? 2 : 1;
        const Load expected = layout(tapes[i], format);

        EXPECT_EQ(decoded.getLoadNumber(), static_cast<int>(i) + 1);
        EXPECT_EQ(decoded.getFormat(), format);
        EXPECT_EQ(decoded.getByteCount(), plan.count);
        EXPECT_EQ(decoded.getCheckSum(), tapes[i].checkSum);
        EXPECT_EQ(decoded.getReadCheckSum(), tapes[i].checkSum);
        const int stored = format == 1 ? plan.count + plan.count % 2 : 2 * ((plan.count + 1) / 2);
        int differences = 0;
        for (int b = 0; b < stored; ++b)
            differences += decoded.data[b] != expected.data[b];
        EXPECT_EQ(differences, 0);

        // Bits between the end marker and the end of the last pair.
        const int extra = plan.count % 2 == 0 ? 9 : -1;
        const double footer = (toneBits(plan.footer, c.rate, c.bits, c.channels) + extra) * bitTime;
        const bool last = i + 1 == c.loads.size();
        if (i == 0) {
            EXPECT_NEAR(decoded.getHeaderLength(), (header(0) * 14 + syncSamples + 1) * sampleTime,
                        near);
        }
        if (last) {
            // The recording ends in the footer or in the silence after it:
            // the footer runs to the end, and no gap is measured.
            EXPECT_NEAR(decoded.getFooterLength(), footer + plan.gap, bitTime);
            EXPECT_EQ(decoded.getGapLength(), 0.0);
        } else if (plan.gap == 0) {
            const double shared =
                (footer + header(i + 1) * bitTime + (syncSamples + 1) * sampleTime) / 2;
            EXPECT_NEAR(decoded.getFooterLength(), shared, near);
            EXPECT_NEAR(file->getLoad(static_cast<int>(i) + 1)->getHeaderLength(), shared, near);
            EXPECT_EQ(decoded.getGapLength(), 0.0);
        } else {
            EXPECT_NEAR(decoded.getFooterLength(), footer, bitTime);
            EXPECT_NEAR(decoded.getGapLength(), plan.gap, bitTime);
            EXPECT_NEAR(file->getLoad(static_cast<int>(i) + 1)->getHeaderLength(),
                        header(i + 1) * bitTime + syncSamples * sampleTime, bitTime);
        }
    }
}

// Every rate, width and channel count; formats 1 and 2; counts 0 to 3 and
// long odd and even ones up to 8190; loads with silence between them and
// without.
INSTANTIATE_TEST_SUITE_P(
    RatesWidthsAndChannels, TapeRoundTrip,
    testing::Values(
        Case{22050, 8, 1, 2, {{8190, 0.5}, {1, 0}, {2, 0.2, 0.3, 0.1}, {0, 0}}},
        Case{22050, 16, 1, 2, {{3, 0}, {8189, 0.5}, {4096, 0}}},
        Case{22050, 8, 2, 9, {{0, 0.3}, {1, 0}, {4095, 0.2}}},
        Case{22050, 16, 2, 1, {{255, 0}, {2, 0.1, 0.05}}},
        Case{44100, 8, 1, 9, {{8190, 0}, {3, 0.4}}},
        Case{44100, 16, 1, 1, {{1000, 0.2}, {8189, 0}}},
        Case{44100, 8, 2, 2, {{2, 0}, {0, 0.5}, {1, 0, 0.2, 0.1}}},
        Case{44100, 16, 2, 2, {{8189, 0.3}, {8190, 0}, {0, 0}}}),
    [](const testing::TestParamInfo<Case>& info) {
        return std::to_string(info.param.rate) + "Hz" + std::to_string(info.param.bits) + "bit" +
               std::to_string(info.param.channels) + "ch";
    });

// A recording made harder as a real tape would: the samples of a written
// recording changed afterwards.
using Transform = std::vector<double> (*)(const std::vector<double>& levels, double amount);

std::vector<double> dcOffset(const std::vector<double>& levels, double amount)
{
    std::vector<double> out;
    for (double v : levels)
        out.push_back(v + amount);
    return out;
}

std::vector<double> volume(const std::vector<double>& levels, double amount)
{
    std::vector<double> out;
    for (double v : levels)
        out.push_back(v * amount);
    return out;
}

std::vector<double> noise(const std::vector<double>& levels, double amount)
{
    std::mt19937 random(12345);
    const int span = static_cast<int>(amount);
    std::vector<double> out;
    for (double v : levels)
        out.push_back(v + static_cast<int>(random() % static_cast<unsigned>(2 * span + 1)) - span);
    return out;
}

// Played back at `amount` times the speed, by linear interpolation.
std::vector<double> speed(const std::vector<double>& levels, double amount)
{
    std::vector<double> out;
    for (double at = 0; at + 1 < static_cast<double>(levels.size()); at += amount) {
        const std::size_t i = static_cast<std::size_t>(at);
        const double part = at - static_cast<double>(i);
        out.push_back(levels[i] * (1 - part) + levels[i + 1] * part);
    }
    return out;
}

struct Harder {
    const char* name;
    Transform transform;
    double amount;
    bool decodes;  // all three loads come back unchanged; else no sync is found
};

std::vector<double> quietAndNoisy(const std::vector<double>& levels, double amount)
{
    return noise(volume(levels, 0.1), amount);
}

// What the decoder makes of them, as it stands: offsets, volume, noise and
// speed are taken in its stride (the second readings find the level and the
// middle of a stretch themselves) until the signal is drowned; then
// calibration never finds a steady tone.
TEST(HarderRecordings, DecodeUntilTheToneIsLost)
{
    ScratchFolder folder;
    const Case base{22050, 8, 1, 2, {{300, 0.5}, {301, 0}, {2, 0}}};
    std::vector<TapeLoad> tapes;
    writeAndDecode(base, tapes);
    const std::vector<unsigned char> bytes = readBytes("roundtrip.wav");
    std::vector<double> levels;  // the 8-bit values around their middle, 128
    for (std::size_t i = 44; i < bytes.size(); ++i)
        levels.push_back(bytes[i] - 128.0);

    const Harder cases[] = {
        {"offset +40", dcOffset, 40, true},
        {"offset -40", dcOffset, -40, true},
        // Clipping leaves the square wave between 178 and 255: read again
        // at its own level, every load comes back.
        {"offset +150, clipped flat", dcOffset, 150, true},
        {"volume 25 %", volume, 0.25, true},
        {"volume 2 %", volume, 0.02, true},
        {"volume 1 %, about one step", volume, 0.01, true},
        {"noise of 5 steps", noise, 5, true},
        {"noise of 10 steps at 10 % volume", quietAndNoisy, 10, true},
        {"noise of 40 steps at 10 % volume", quietAndNoisy, 40, false},
        {"speed 97 %", speed, 0.97, true},
        {"speed 103 %", speed, 1.03, true},
        {"speed 90 %", speed, 0.9, true},
        {"speed 110 %", speed, 1.1, true},
    };
    for (const Harder& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> changed(bytes.begin(), bytes.begin() + 44);
        for (double v : c.transform(levels, c.amount)) {
            const double clipped = std::fmin(255, std::fmax(0, v + 128));
            changed.push_back(static_cast<unsigned char>(std::lround(clipped)));
        }
        // A change of speed changes the number of samples, which the header
        // must count: the reader stops where the data chunk ends.
        const int dataLength = static_cast<int>(changed.size()) - 44;
        putLongWord(changed.data(), 4, dataLength + 36);
        putLongWord(changed.data(), 40, dataLength);
        writeFile("harder.wav", changed);
        auto decodeAndCompare = [&] {
            MarbekFile file;
            file.setFileFormat(2);
            int same = 0;
            if (file.decode("harder.wav") == 0 && file.getLoadCount() == 3) {
                for (int i = 0; i < 3; ++i) {
                    const Load& decoded = *file.getLoad(i);
                    const Load expected =
                        layout(tapes[static_cast<std::size_t>(i)], i == 0 ? 2 : 1);
                    bool equal = decoded.getByteCount() == expected.getByteCount() &&
                                 decoded.getReadCheckSum() == expected.getCheckSum();
                    for (int b = 0; equal && b < expected.getByteCount(); ++b)
                        equal = decoded.data[b] == expected.data[b];
                    same += equal;
                }
            }
            std::fprintf(stderr, "%d of 3 loads decoded\n", same);
            std::exit(0);
        };
        if (c.decodes)
            EXPECT_EXIT(decodeAndCompare(), testing::ExitedWithCode(0), "^3 of 3 loads decoded\n$");
        else
            EXPECT_EXIT(decodeAndCompare(), testing::ExitedWithCode(1),
                        "^Unexpected end of \\.wav file, unable to synchronize!\n$");
    }
}

}  // namespace
