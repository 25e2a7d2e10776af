#include "tape/Reading.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "loadfile/ByteValues.h"
#include "loadfile/Error.h"
#include "tape/BandFilter.h"
#include "tape/WavFile.h"

namespace {

constexpr int readingRate = 44100;  // values a second the step aims at
constexpr int levelSteps = 60;      // of the 127 either side of the middle
// Steps past the middle that the band must go before its square wave
// turns: hiss left in the band still wobbles the signal about the middle
// near a crossing and now and then in the flat of a long half cycle, and
// each wobble read as a crossing costs a bit. More than this delays the
// crossings of the weaker 0-bit tone against the 1-bit tone's.
constexpr float hysteresis = 3.0f;
constexpr int scanStride = 4;       // frames apart that the level is measured on
constexpr int leastDistance = 8;    // of 32768: less is no signal (-72 dBFS)

// The frames of the recording, one channel's 16-bit values, read block by
// block through the wave file's cache. The frames never straddle a block:
// blocks and the header are multiples of every frame size.
class FrameSource {
public:
    explicit FrameSource(const char* name)
    {
        wav.quiet = true;
        wav.openInput(name);
        frameBytes = wav.bytesPerSample;
        frames = static_cast<std::int64_t>(wav.dataLength) / frameBytes;
    }

    // Calls take(value) for every stride-th frame of [first, end) of the
    // channel; stops early where the file turns out shorter.
    template <class Take>
    void each(std::int64_t first, std::int64_t end, int stride, int channel, Take take)
    {
        const bool eight = wav.bitsPerSample == 8;
        const int offset = channel * (eight ? 1 : 2);
        for (std::int64_t frame = first; frame < end;) {
            const std::int64_t at = WavFile::headerSize + frame * frameBytes;
            const int index = static_cast<int>(at / WavFile::blockSize);
            if (index != loaded) {
                try {
                    wav.loadBlock(index);
                } catch (const Error::endOfFile&) {
                    return;
                }
                loaded = index;
            }
            int bytes = 0;
            int fills = 0;
            const unsigned char* block = wav.cachedBlock(bytes, fills);
            const std::int64_t blockBegin = static_cast<std::int64_t>(index) * WavFile::blockSize;
            int o = static_cast<int>(at - blockBegin) + offset;
            for (; frame < end && o < bytes; frame += stride, o += stride * frameBytes) {
                const int value = eight ? (block[o] - 128) * 256
                                        : static_cast<std::int16_t>(block[o] | block[o + 1] << 8);
                take(value);
            }
            if (frame < end && bytes < WavFile::blockSize)
                return;  // a block cut short: the file shrank
        }
    }

    WavFile wav;
    int frameBytes = 1;
    std::int64_t frames = 0;
    int loaded = 0;  // openInput loads block 0
};

// The middle of the values and the 95th percentile of their distance from
// it, through a histogram of the 16-bit values.
void measureLevel(FrameSource& source, std::int64_t first, std::int64_t end, int channel,
                  double& middle, int& distance)
{
    std::vector<std::uint32_t> counts(65536, 0);
    std::uint64_t total = 0;
    double sum = 0;
    source.each(first, end, scanStride, channel, [&](int value) {
        ++counts[static_cast<std::size_t>(value + 32768)];
        sum += value;
        ++total;
    });
    middle = total != 0 ? sum / static_cast<double>(total) : 0;
    distance = 0;
    if (total == 0)
        return;
    const int centre = static_cast<int>(middle + 32768.5);
    const std::uint64_t wanted = total - total / 20;
    std::uint64_t within = counts[static_cast<std::size_t>(std::clamp(centre, 0, 65535))];
    while (within < wanted && distance < 65536) {
        ++distance;
        if (centre - distance >= 0)
            within += counts[static_cast<std::size_t>(centre - distance)];
        if (centre + distance <= 65535)
            within += counts[static_cast<std::size_t>(centre + distance)];
    }
}

std::vector<unsigned char> readingHeader(int rate, std::int64_t values)
{
    std::vector<unsigned char> header(WavFile::headerSize, 0);
    std::memcpy(header.data(), "RIFF", 4);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    std::memcpy(header.data() + 36, "data", 4);
    const auto length = static_cast<int>(std::min<std::int64_t>(values, 0x7FFFFFFF - 36));
    putLongWord(header.data(), 4, length + 36);
    putLongWord(header.data(), 16, 16);
    putWord(header.data(), 20, 1);   // PCM
    putWord(header.data(), 22, 1);   // one channel
    putLongWord(header.data(), 24, rate);
    putLongWord(header.data(), 28, rate);
    putWord(header.data(), 32, 1);
    putWord(header.data(), 34, 8);
    putLongWord(header.data(), 40, length);
    return header;
}

}  // namespace

std::vector<ReadingWay> secondReadings(int channels)
{
    if (channels == 2)
        return {{Load::Reading::leftChannel, 0, false},
                {Load::Reading::rightChannel, 1, false},
                {Load::Reading::bandLimited, 0, true},
                {Load::Reading::bandLimited, 1, true},
                {Load::Reading::bandLimited, 0, true, true},
                {Load::Reading::bandLimited, 1, true, true}};
    return {{Load::Reading::bandLimited, 0, true},
            {Load::Reading::bandLimited, 0, true, true},
            {Load::Reading::levelled, 0, false}};
}

StretchReading::StretchReading(const char* recordingName, std::int64_t firstFrame,
                               std::int64_t endFrame, const ReadingWay& way)
{
    FrameSource source(recordingName);
    sampleRate = source.wav.sampleRate;
    frameBytes = source.frameBytes;
    duration = source.wav.duration;
    firstFrame = std::clamp<std::int64_t>(firstFrame, 0, source.frames);
    endFrame = std::clamp<std::int64_t>(endFrame, firstFrame, source.frames);
    const int channel = std::min(way.channel, source.wav.channels - 1);
    // A rate that is no whole multiple of the step keeps every frame, so that
    // the reading's seconds are the recording's.
    step = std::max(1, sampleRate / readingRate);
    if (sampleRate % step != 0)
        step = 1;
    start = static_cast<double>(firstFrame) / sampleRate;

    double middle = 0;
    int distance = 0;
    measureLevel(source, firstFrame, endFrame, channel, middle, distance);
    signal = distance >= leastDistance;
    if (!signal)
        return;
    const float gain = static_cast<float>(levelSteps) / (static_cast<float>(distance) * step);
    // The middle comes off every value before filtering, so that the values
    // the filters sum stay small and whole.
    const float offset = static_cast<float>(static_cast<int>(middle)) * step;

    const int rate = sampleRate / step;
    const std::int64_t values = (endFrame - firstFrame) / step;
    wave = readingHeader(rate, values);
    wave.resize(static_cast<std::size_t>(WavFile::headerSize + values), 128);
    unsigned char* put = wave.data() + WavFile::headerSize;
    const unsigned char* const end = wave.data() + wave.size();

    BandFilter band(rate);
    MiddleFilter middleFilter(rate);
    const int delay = way.bandLimited ? band.delay() : middleFilter.delay();
    std::array<float, BandFilter::chunk> in{};
    std::array<float, BandFilter::chunk> out{};
    int filled = 0;
    int dropped = 0;  // of the first `delay` values put out
    bool high = false;  // the side of the squared band
    auto flush = [&]() {
        if (way.bandLimited) {
            std::fill(in.begin() + filled, in.end(), 0.0f);
            band.run(in.data(), out.data());
        } else {
            middleFilter.run(in.data(), out.data(), filled);
        }
        const int skip = std::min(delay - dropped, filled);
        dropped += skip;
        const int count = static_cast<int>(std::min<std::ptrdiff_t>(filled - skip, end - put));
        const float* from = out.data() + skip;
        if (way.squared) {
            for (int i = 0; i < count; ++i) {
                const float value = from[i] * gain;
                if (value > hysteresis)
                    high = true;
                else if (value < -hysteresis)
                    high = false;
                put[i] = static_cast<unsigned char>(high ? 128 + levelSteps : 128 - levelSteps);
            }
        } else {
            for (int i = 0; i < count; ++i)
                put[i] = static_cast<unsigned char>(
                    std::clamp(from[i] * gain + 128.5f, 0.0f, 255.0f));
        }
        put += count;
        filled = 0;
    };
    float sum = 0;
    int summed = 0;
    source.each(firstFrame, firstFrame + values * step, 1, channel, [&](int value) {
        sum += static_cast<float>(value);
        if (++summed < step)
            return;
        in[static_cast<std::size_t>(filled++)] = sum - offset;
        sum = 0;
        summed = 0;
        if (filled == BandFilter::chunk)
            flush();
    });
    // The values still inside the filter come out behind zeros.
    for (int i = 0; i < delay; ++i) {
        in[static_cast<std::size_t>(filled++)] = 0.0f;
        if (filled == BandFilter::chunk)
            flush();
    }
    if (filled > 0)
        flush();
}
