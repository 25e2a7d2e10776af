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

unsigned char BitReader::readMarkerBit()
{
    // Every sample read adds one to the count of the half cycle it lies in
    // (the sample of a crossing to the next one), so a cycle the recording
    // ends in holds the count carried into it and every sample from here to
    // the end of the data.
    const std::int64_t carried = halfCycleCount;
    const double from = wav.position;
    try {
        return readBit();
    } catch (const Error::endOfFile&) {
        const double valueBytes = wav.bitsPerSample == 8 ? 1 : 2;
        const double end = WavFile::headerSize + wav.dataLength;
        const auto samples = static_cast<std::int64_t>(std::floor((end - from) / valueBytes));
        if (carried + samples < bitThreshold)
            throw;
        bitRegister = 1;
        return bitRegister;
    }
}

bool BitReader::synchronize()
{
    findSync(leaderToneHalves, true, true);
    return !syncStopBitBad;
}

double BitReader::synchronizeAfterLeader(int leastToneHalves, bool sinceStart)
{
    return findSync(leastToneHalves, false, sinceStart);
}

double BitReader::findSync(int leastToneHalves, bool anySync, bool sinceStart)
{
    // Longer than a checked read takes: a silence.
    const std::int64_t silence = static_cast<std::int64_t>(oneBitLength) + zeroBitLength;
    double toneStart = wav.position;
    std::int64_t steadyHalves = 0;  // steady tone half cycles in a row
    bool onlyToneSinceSilence = sinceStart;
    // The first half cycle may still count the silence the search began
    // after: that one is a gap only with `sinceStart`.
    bool silenceCounts = false;
    leaderLostAt = -1;
    syncStopBitBad = false;
    for (;;) {
        // The sync's start bit: two short half cycles in a row; what came
        // before them is the tone, if any.
        for (int shortHalves = 0; shortHalves < 2;) {
            const double halfStart = wav.position;
            const std::int64_t length = halfCycleLength(false);
            if (2.0 * length < bitThreshold) {
                ++shortHalves;
                silenceCounts = true;
                continue;
            }
            const bool tone = length <= oneBitLength;
            if (shortHalves != 0 || !tone) {
                // anything but a 1 bit's half cycle ends the tone
                // A silence behind a tone: a footer and a gap (or a leader
                // and a dropout). A silence among bits is a dropout.
                const bool afterTone = steadyHalves >= leastToneHalves;
                if (length > silence && afterTone)
                    leaderLostAt = halfStart;
                onlyToneSinceSilence = length > silence && (silenceCounts ? afterTone : sinceStart);
                steadyHalves = 0;
                toneStart = tone ? halfStart : wav.position;
            }
            silenceCounts = true;
            shortHalves = 0;
            steadyHalves = steadyHalf(length) ? steadyHalves + 1 : 0;
        }
        const bool afterTone = steadyHalves >= leastToneHalves;
        const bool afterLeader = onlyToneSinceSilence || afterTone;
        bool silenced = false;  // the bits ran into a silence
        try {
            readByte();
        } catch (const Error::badWavLength&) {
            bitRegister = 0;
            silenced = true;
        }
        if (bitRegister == syncByte) {
            unsigned char stopBit = 0;
            try {
                stopBit = readBit();
            } catch (const Error::badWavLength&) {
                silenced = true;  // as a 0: no sync here
            }
            if (stopBit == 1 && (anySync || afterLeader)) {
                syncBehindLeader = afterLeader;
                return toneStart;
            }
            if (stopBit == 0 && !silenced && afterTone) {
                // A leader tone and a sync byte: a load, its stop bit damaged.
                syncStopBitBad = true;
                syncBehindLeader = true;
                return toneStart;
            }
        }
        if (silenced && afterTone)
            leaderLostAt = wav.position;  // where the silence began
        // Bits, not tone: a tone must start afresh.
        onlyToneSinceSilence = false;
        steadyHalves = 0;
        toneStart = wav.position;
    }
}

void BitReader::returnTo(const Place& p)
{
    wav.position = p.position;
    previousSample = p.previousSample;
    halfCycleCount = p.halfCycleCount;
    bitRegister = p.bitRegister;
}
