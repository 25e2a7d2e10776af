#include "tape/BitReader.h"

#include <cmath>
#include <cstdio>

#include "loadfile/Error.h"
#include "fatal/Fatal.h"

namespace {
constexpr int steadyRun = 100;       // half cycles in a row that calibrate
constexpr unsigned char syncByte = 0xA5;
}  // namespace

int BitReader::open(const char* name, int shortestHalfCycle, int verbosity)
{
    CycleReader::open(name, shortestHalfCycle, verbosity);
    try {
        calibrate();
    } catch (const Error::endOfFile&) {
        fatalStop("Unexpected end of .wav file, unable to synchronize!\n");
    }
    return 0;
}

unsigned char BitReader::readBit() { return CycleReader::readBit(); }

unsigned char BitReader::readTwoBits()
{
    bitRegister = 0;
    return readBits(2);
}

void BitReader::calibrate()
{
    // The crossing level from the first quarter second of samples. Every
    // stride-th value is summed, and the sum is divided by half the byte rate
    // rather than by the number of values: a fraction of the mean that
    // depends on the sample width and the channels, kept as the machine's
    // reader has always measured it.
    wav.position = WavFile::headerSize;
    const double windowEnd = WavFile::headerSize + wav.bytesPerSecond * 0.25;
    const double stride = static_cast<double>(wav.bytesPerSample) * wav.channels;
    double sum = 0;
    while (windowEnd > wav.position) {
        sum += wav.readSample();
        wav.position += stride;
    }
    level = std::floor(sum / (wav.bytesPerSecond * 0.5));

    // The leader tone: wait for 100 half cycles in a row that agree with the
    // running average. Every crossing counts while the 0-bit length is 0.
    zeroBitLength = 0;
    double average = 0;
    for (int run = 0; run < steadyRun;) {
        const std::int64_t length = halfCycleLength(false);
        average = runningAverage(length);
        run = std::fabs(length - average) < 3.0 ? run + 1 : 0;
    }

    // The leader is made of 1 bits, so a half cycle of it is half a 1 bit;
    // a 0 bit is taken to be as long as that half cycle.
    oneBitLength = static_cast<int>(std::floor(2 * average + 0.5));
    zeroBitLength = static_cast<int>(std::floor(average + 0.5));
    bitThreshold = (zeroBitLength + oneBitLength) / 2;
    if (wav.verbosity > 1) {
        std::printf("oneBitLength = %d\n", oneBitLength);
        std::printf("zeroBitLength = %d\n", zeroBitLength);
    }
    synchronize();
}

void BitReader::synchronize()
{
    for (;;) {
        // The sync's start bit: two short half cycles in a row.
        for (int shortHalves = 0; shortHalves < 2;) {
            const std::int64_t length = halfCycleLength(false);
            shortHalves = 2.0 * length < bitThreshold ? shortHalves + 1 : 0;
        }
        try {
            readByte();
        } catch (const Error::badWavLength&) {
            bitRegister = 0;
        }
        if (bitRegister != syncByte)
            continue;
        try {
            if (readBit() == 1)
                return;  // the stop bit: the load's first byte comes next
        } catch (const Error::badWavLength&) {
            // as a 0: no sync here
        }
    }
}

double BitReader::synchronizeAfterLeader(int leastToneHalves)
{
    // Longer than a checked read takes: a silence.
    const std::int64_t silence = static_cast<std::int64_t>(oneBitLength) + zeroBitLength;
    double toneStart = wav.position;
    std::int64_t toneHalves = 0;
    bool onlyToneSinceSilence = true;  // the search began on a tone or after a silence
    for (;;) {
        // The sync's start bit: two short half cycles in a row; what came
        // before them is the tone, if any.
        for (int shortHalves = 0; shortHalves < 2;) {
            const double halfStart = wav.position;
            const std::int64_t length = halfCycleLength(false);
            if (2.0 * length < bitThreshold) {
                ++shortHalves;
                continue;
            }
            const bool tone = length <= oneBitLength;
            if (shortHalves != 0 || !tone) {
                // anything but a 1 bit's half cycle ends the tone
                onlyToneSinceSilence = length > silence;
                toneHalves = 0;
                toneStart = tone ? halfStart : wav.position;
            }
            shortHalves = 0;
            if (tone)
                ++toneHalves;
        }
        const bool afterLeader = onlyToneSinceSilence || toneHalves >= leastToneHalves;
        try {
            readByte();
        } catch (const Error::badWavLength&) {
            bitRegister = 0;
        }
        bool sync = false;
        if (bitRegister == syncByte) {
            try {
                sync = readBit() == 1;
            } catch (const Error::badWavLength&) {
                // as a 0: no sync here
            }
        }
        if (sync && afterLeader)
            return toneStart;
        // Bits, not tone: a tone must start afresh.
        onlyToneSinceSilence = false;
        toneHalves = 0;
        toneStart = wav.position;
    }
}
