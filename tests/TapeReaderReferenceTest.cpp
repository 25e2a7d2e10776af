// The reader measured against a plain model of its rules.
//
// The wave file and the cycle reader take values straight from the cached
// block and scan half cycles in place. The model here does everything one
// value at a time from the file's bytes, as the rules read: one byte a read,
// the position moved on before each, every value compared with the level as
// a double. Both are driven through the same operations on noisy recordings
// of every sample width and channel count (calibration, sync, checked and
// unchecked half cycles, single samples, bits, jumps back across block
// boundaries, misaligned 16-bit values, the end of the file and reads after
// it), and must agree after every step, down to the measuring state.
// A plain decoder on the model, step by step, must then give the same loads,
// lengths to the last bit, and the same status reports in the same order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "loadfile/ByteValues.h"
#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"
#include "tape/BitReader.h"
#include "tests/support/RecordingHooks.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavBytes.h"

namespace {

// A progress report as the recording hooks write it down.
std::string progressCall(double position, double duration)
{
    char text[80];
    std::snprintf(text, sizeof text, "updateProgress %g %g", position, duration);
    return text;
}

// The measuring state, which every reader starts at zero.
struct MeasuringState {
    int previousSample = 0;
    int halfCycleCount = 0;
    int ring[50] = {};
    int next = 0;
    int count = 0;
    double sum = 0;
};

class PlainReader {
public:
    explicit PlainReader(const std::vector<unsigned char>& bytes) : file(bytes)
    {
        auto le = [&](int at, int size) {
            std::uint32_t v = 0;
            for (int i = size - 1; i >= 0; --i)
                v = v << 8 | file[static_cast<std::size_t>(at + i)];
            return v;
        };
        channels = static_cast<int>(le(22, 2));
        bytesPerSecond = static_cast<int>(le(28, 4));
        bytesPerSample = static_cast<int>(le(32, 2));
        bitsPerSample = static_cast<int>(le(34, 2));
        duration = le(24 + file[16], 4) / static_cast<double>(bytesPerSecond);
    }

    unsigned char byteAt(double at)
    {
        const double size = static_cast<double>(file.size());
        if (ended || !(at < size)) {
            ended = true;
            throw Error::endOfFile();
        }
        // The cache: a byte of another block loads that block, and every
        // load reports the time read so far.
        const int block = static_cast<int>(std::floor(at / WavFile::blockSize));
        if (block != currentBlock) {
            currentBlock = block;
            reportProgress();
            if (!(block >= 0 && block * static_cast<double>(WavFile::blockSize) < size)) {
                ended = true;
                throw Error::endOfFile();
            }
        }
        return file[static_cast<std::size_t>(at)];
    }

    void reportProgress()
    {
        if (hooks != nullptr)
            hooks->push_back(progressCall((position + 1) / bytesPerSecond, duration));
    }

    int readSample()
    {
        if (bitsPerSample == 8) {
            position += 1;
            const int b = byteAt(position - 1);
            int r = static_cast<int>((b - 128) / 128.0 * 100);
            r = r * 100 / 100;
            return std::clamp(r, -100, 100);
        }
        position += 1;
        const unsigned char low = byteAt(position - 1);
        position += 1;
        const unsigned char high = byteAt(position - 1);
        const int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
        const double r = v >= 0 ? v / 32767.0 * 100 : v / 32768.0 * 100;
        return std::clamp(static_cast<int>(r), -100, 100);
    }

    bool crossed()
    {
        const int s = readSample();
        const int p = state.previousSample;
        bool result;
        if (p < level)
            result = s > level;
        else if (p > level)
            result = s < level;
        else
            result = s != level;
        state.previousSample = s;
        return result;
    }

    int halfCycleLength(bool check)
    {
        const double start = position;
        const int m = minHalfCycle != 0 ? minHalfCycle : zeroBitLength / 3;
        for (;;) {
            if (crossed() && state.halfCycleCount >= m)
                break;
            state.halfCycleCount += 1;
        }
        if (oneBitLength > 0 && state.halfCycleCount > oneBitLength + zeroBitLength && check) {
            position = start;
            throw Error::badWavLength();
        }
        const int result = state.halfCycleCount;
        state.halfCycleCount = 1;
        return result;
    }

    int cycleLength()
    {
        const int first = halfCycleLength(true);
        const int second = halfCycleLength(true);
        return first + second;
    }

    unsigned char readBits(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int bit = cycleLength() < bitThreshold ? 0 : 1;
            bitRegister = static_cast<unsigned char>(bitRegister << 1 | bit);
        }
        return bitRegister;
    }

    unsigned char readBit()
    {
        bitRegister = 0;
        return readBits(1);
    }

    double runningAverage(int value)
    {
        if (state.count < 50)
            state.count += 1;
        else
            state.sum -= state.ring[state.next];
        state.ring[state.next] = value;
        state.sum += value;
        state.next = (state.next + 1) % 50;
        return state.sum / state.count;
    }

    void calibrate()
    {
        level = 0;
        position = 44;
        while (44 + bytesPerSecond * 0.25 > position) {
            level += readSample();
            position += bytesPerSample * channels;
        }
        level = std::floor(level / (bytesPerSecond * 0.5));

        zeroBitLength = 0;
        double a = 0;
        for (int run = 0; run < 100;) {
            const int h = halfCycleLength(false);
            a = runningAverage(h);
            const int d = static_cast<int>(std::fabs(h - a));
            run = d <= 2 ? run + 1 : 0;
        }
        oneBitLength = static_cast<int>(std::floor(2 * a + 0.5));
        zeroBitLength = static_cast<int>(std::floor(a + 0.5));
        bitThreshold = (zeroBitLength + oneBitLength) / 2;
        synchronize();
    }

    bool synchronize()
    {
        findSync(34, true, true);
        return !syncStopBitBad;
    }

    double synchronizeAfterLeader(int least, bool sinceStart) { return findSync(least, false, sinceStart); }

    // The sync search. A sync counts as a load's behind a tone of at least
    // `least` steady half cycles of a 1 bit (within 2 samples of the 0-bit
    // length) in a row, or behind nothing but such half
    // cycles since the search began (when `sinceStart`) or since a silence;
    // with `anySync` every sync is taken, and whether it counted is noted.
    // 0xA5 and a 0 behind such a tone is a load's damaged sync. Returns
    // where the tone began.
    double findSync(int least, bool anySync, bool sinceStart)
    {
        const int silence = oneBitLength + zeroBitLength;
        double start = position;
        int tone = 0;
        bool sinceSilence = sinceStart;
        bool first = true;  // the first half cycle may hold the silence begun after
        leaderLostAt = -1;
        syncStopBitBad = false;
        for (;;) {
            int shortOnes = 0;
            while (shortOnes < 2) {
                const double before = position;
                const int h = halfCycleLength(false);
                const bool counts = first ? sinceStart : tone >= least;
                first = false;
                if (2 * h < bitThreshold) {
                    shortOnes += 1;
                    continue;
                }
                const bool steady = h >= zeroBitLength - 2 && h <= zeroBitLength + 2;
                if (h > oneBitLength) {
                    if (h > silence && tone >= least)
                        leaderLostAt = before;
                    tone = 0;
                    sinceSilence = h > silence && counts;
                    start = position;
                } else if (shortOnes == 1) {
                    tone = steady ? 1 : 0;
                    sinceSilence = false;
                    start = before;
                } else {
                    tone = steady ? tone + 1 : 0;
                }
                shortOnes = 0;
            }
            const bool leader = sinceSilence || tone >= least;
            bool silenced = false;
            try {
                readBits(8);
            } catch (const Error::badWavLength&) {
                bitRegister = 0;
                silenced = true;
            }
            if (bitRegister == 0xA5) {
                int stop = 0;
                try {
                    stop = readBit();
                } catch (const Error::badWavLength&) {
                    silenced = true;
                }
                if (stop == 1 && (anySync || leader)) {
                    syncBehindLeader = leader;
                    return start;
                }
                if (stop == 0 && !silenced && tone >= least) {
                    syncStopBitBad = true;
                    syncBehindLeader = true;
                    return start;
                }
            }
            if (silenced && tone >= least)
                leaderLostAt = position;
            tone = 0;
            sinceSilence = false;
            start = position;
        }
    }

    // The bit after a stop bit; a cycle the recording ends in is a 1 when
    // what it holds (of one half cycle or of both) is as long as a 1 bit.
    int readMarkerBit()
    {
        bitRegister = 0;
        int first = 0;
        try {
            first = halfCycleLength(true);
            const int cycle = first + halfCycleLength(true);
            bitRegister = cycle < bitThreshold ? 0 : 1;
        } catch (const Error::endOfFile&) {
            if (first + state.halfCycleCount < bitThreshold)
                throw;
            bitRegister = 1;
        }
        return bitRegister;
    }

    struct Place {
        double position;
        MeasuringState state;
        unsigned char bitRegister;
    };
    Place place() const { return {position, state, bitRegister}; }
    void returnTo(const Place& p)
    {
        position = p.position;
        state.previousSample = p.state.previousSample;
        state.halfCycleCount = p.state.halfCycleCount;
        bitRegister = p.bitRegister;
    }

    bool syncBehindLeader = true;
    bool syncStopBitBad = false;
    double leaderLostAt = -1;
    std::vector<unsigned char> file;
    MeasuringState state;
    std::vector<std::string>* hooks = nullptr;  // where progress goes, if anywhere
    int currentBlock = 0;
    double duration = 0;
    bool ended = false;
    int channels = 0, bytesPerSecond = 0, bytesPerSample = 0, bitsPerSample = 0;
    double position = 0;
    double level = 0;
    int oneBitLength = 0, zeroBitLength = 0, minHalfCycle = 0;
    double bitThreshold = 0;
    unsigned char bitRegister = 0;
};

// A decoded load, as the model keeps it.
struct PlainLoad {
    int number = 0;
    int format = 0;
    int byteCount = 0;
    unsigned char checkSum = 0;
    unsigned char readCheckSum = 0;
    bool checkSumRead = false;
    Load::Damage damage = Load::Damage::none;
    double place = 0;  // of the damage, seconds from the first sample
    double header = 1.0;
    double footer = 0.25;
    double gap = 0.0;
    unsigned char data[Load::dataSize] = {};
};

// The decoder of a whole recording, step by step on the plain reader, as
// the desktop program runs it: markup file format, format-2 limit 2.
class PlainDecoder {
public:
    PlainDecoder(const std::vector<unsigned char>& bytes, int minHalfCycle) : reader(bytes)
    {
        reader.hooks = &hooks;
        reader.minHalfCycle = minHalfCycle;
        hooks.push_back(progressCall(1.0 / reader.bytesPerSecond, reader.duration));
    }

    int decode()
    {
        reader.calibrate();
        headerMark = 45;
        gapFlag = 1;
        brokenSync = reader.syncStopBitBad ? timeSince(45) : -1;
        try {
            for (int n = 1;;) {
                hooks.push_back("showLoadNumber " + std::to_string(n));
                if (decodeLoad(n))
                    n += 1;
            }
        } catch (const Error::conversionComplete&) {
            hooks.push_back(progressCall(timeSince(0), reader.duration));
        }
        return 0;
    }

    std::vector<PlainLoad> loads;
    std::vector<std::string> hooks;
    std::vector<double> noise;

private:
    double timeSince(std::int32_t mark) const
    {
        return (reader.position - mark + 1) / reader.bytesPerSecond;
    }
    std::int32_t here() const { return static_cast<std::int32_t>(reader.position); }

    void storePair(PlainLoad& load, const unsigned char pair[2], int count)
    {
        const int k = static_cast<int>(std::ceil(count / 2.0)) - 1;
        if (load.format == 1) {
            load.data[2 * k] = reverseBits(pair[0]);
            load.data[2 * k + 1] = reverseBits(pair[1]);
        } else {
            interleaveBits(pair[0], pair[1], &load.data[k], &load.data[4096 + k]);
        }
    }

    // Decodes one load; false when it was noise, taken out of the list.
    bool decodeLoad(int n)
    {
        std::int32_t gapMark = here();
        const bool leader = nextBehindLeader;
        const double lost = nextLost;
        const double syncAt = timeSince(45);
        loads.emplace_back();
        PlainLoad& load = loads.back();
        load.header = gapFlag == 0 ? sharedTone : timeSince(headerMark);
        load.number = n;
        load.checkSum = 0xA5;
        load.format = n < 2 ? 2 : 1;

        unsigned char pair[2] = {0, 0};
        int half = 0;
        int count = 0;
        // A reading on past a bad bit, not yet shown to keep the framing.
        struct Trial {
            PlainReader::Place at;
            PlainLoad load;
            int count;
            unsigned char pair[2];
            int half;
            double place;
            bool endMarker;
            int left;
        };
        std::vector<Trial> trial;  // none or one
        auto start = [&](bool endMarker) {
            endCause = Load::Damage::none;
            trial.push_back({reader.place(), load, count, {pair[0], pair[1]}, half, timeSince(45),
                             endMarker, endMarker ? 8 : 9});
        };
        auto keep = [&] {
            if (load.damage == Load::Damage::none) {
                load.damage = Load::Damage::badStopBit;
                load.place = trial[0].place;
            }
            trial.clear();
        };
        auto back = [&] {
            const Trial t = trial[0];
            trial.clear();
            if (endCause != Load::Damage::recordingEnd)
                reader.returnTo(t.at);
            load = t.load;
            count = t.count;
            pair[0] = t.pair[0];
            pair[1] = t.pair[1];
            half = t.half;
            if (!t.endMarker && load.damage == Load::Damage::none) {
                load.damage = Load::Damage::badStopBit;
                load.place = t.place;
            }
        };

        bool go = true;
        if (brokenSync >= 0) {
            load.damage = Load::Damage::badStopBit;
            load.place = brokenSync;
            brokenSync = -1;
            go = false;
        }
        while (go) {
            unsigned char byte = 0;
            int result = 0;
            try {
                result = decodeByte(load, count, byte);
                if (result == badStop) {
                    if (!trial.empty())
                        throw Error::loadComplete();
                    start(false);
                    result = markerBit(load, count, byte);
                }
            } catch (const Error::loadComplete&) {
                if (!trial.empty())
                    back();
                break;
            }
            pair[half] = byte;
            if (half == 1)
                storePair(load, pair, count);
            half = half == 0 ? 1 : 0;
            hooks.push_back("showCalculatedChecksum " + std::to_string(0xFF - load.checkSum));
            hooks.push_back("showByteCount " + std::to_string(count));
            if (result == dataByte) {
                if (!trial.empty()) {
                    trial[0].left -= 1;
                    if (trial[0].left == 0)
                        keep();
                }
                continue;
            }
            const bool match = load.readCheckSum == 0xFF - load.checkSum;
            if (!trial.empty()) {
                if (match && !trial[0].endMarker)
                    keep();
                else
                    back();
                break;
            }
            if (match)
                break;
            start(true);
            load.checkSumRead = false;
            load.readCheckSum = 0;
            try {
                addByte(load, count, byte);
            } catch (const Error::loadComplete&) {
                back();
                break;
            }
        }
        hooks.push_back("showReadChecksum " + std::to_string(load.readCheckSum));
        load.checkSum = static_cast<unsigned char>(0xFF - load.checkSum);
        load.byteCount = count;
        if (load.format != 1) {
            const int k = static_cast<int>(std::ceil(count / 2.0));
            for (int i = 0; i <= k; ++i)
                if (4096 + i < Load::dataSize)
                    load.data[k + i] = load.data[4096 + i];
        }

        if (load.checkSumRead && load.readCheckSum != load.checkSum &&
            load.damage == Load::Damage::none) {
            load.damage = Load::Damage::checkSum;
            load.place = timeSince(45);
        }
        bool isNoise = false;
        if (load.damage != Load::Damage::none && !leader) {
            if (lost >= 0) {
                std::memset(load.data, 0, sizeof load.data);
                load.byteCount = 0;
                load.checkSum = 0x5A;
                load.readCheckSum = 0;
                load.checkSumRead = false;
                load.damage = Load::Damage::dropout;
                load.place = lost;
            } else {
                isNoise = true;
                noise.push_back(syncAt);
            }
        }
        const bool brokenOff = !load.checkSumRead && (load.damage == Load::Damage::badStopBit ||
                                                      load.damage == Load::Damage::dropout ||
                                                      load.damage == Load::Damage::tooLong);
        double footer = 0;
        gapFlag = 1;
        if (!brokenOff)
            footer = readFooter(load.damage == Load::Damage::none);
        if (gapFlag == 0) {
            footer = footer / 2;
            sharedTone = footer;
            nextBehindLeader = true;
            nextLost = -1;
        }
        load.footer = footer;
        hooks.push_back(progressCall(timeSince(0), reader.duration));

        if (gapFlag == 1) {
            const bool silence = searchGap(load, gapMark);
            try {
                if (load.damage == Load::Damage::none) {
                    reader.synchronize();
                    nextBehindLeader = reader.syncBehindLeader;
                    nextLost = reader.leaderLostAt < 0 ? -1 : (reader.leaderLostAt - 44) /
                                                                  reader.bytesPerSecond;
                } else {
                    const double entry = reader.position;
                    const double from = reader.synchronizeAfterLeader(34, !(brokenOff && silence));
                    if (from != entry) {
                        headerMark = static_cast<std::int32_t>(from);
                        load.gap = timeSince(gapMark) - timeSince(headerMark);
                    }
                    nextBehindLeader = true;
                    nextLost = -1;
                }
                if (reader.syncStopBitBad)
                    brokenSync = timeSince(45);
            } catch (const Error::endOfFile&) {
                if (isNoise)
                    loads.pop_back();
                throw Error::conversionComplete();
            }
        }
        if (isNoise) {
            loads.pop_back();
            return false;
        }
        return true;
    }

    enum { dataByte, checkSumByte, badStop };

    int decodeByte(PlainLoad& load, int& count, unsigned char& byte)
    {
        byte = 0;
        try {
            if (count == 0 && reader.readBit() == 1)
                end(load, Load::Damage::noStartBit);
            byte = reader.readBits(8);
            if (reader.readBit() == 0)
                return badStop;
        } catch (const Error::endOfFile&) {
            end(load, Load::Damage::recordingEnd);
        } catch (const Error::badWavLength&) {
            end(load, Load::Damage::dropout);
        }
        return markerBit(load, count, byte);
    }

    int markerBit(PlainLoad& load, int& count, unsigned char byte)
    {
        try {
            if (reader.readMarkerBit() == 1) {
                load.readCheckSum = reverseBits(byte);
                load.checkSumRead = true;
                return checkSumByte;
            }
        } catch (const Error::endOfFile&) {
            end(load, Load::Damage::recordingEnd);
        } catch (const Error::badWavLength&) {
            end(load, Load::Damage::dropout);
        }
        addByte(load, count, byte);
        return dataByte;
    }

    void addByte(PlainLoad& load, int& count, unsigned char byte)
    {
        if (count == Load::dataSize)
            end(load, Load::Damage::tooLong);
        load.checkSum = static_cast<unsigned char>((load.checkSum + reverseBits(byte)) % 256);
        count = count + 1;
    }

    [[noreturn]] void end(PlainLoad& load, Load::Damage cause)
    {
        endCause = cause;
        if (load.damage == Load::Damage::none) {
            load.damage = cause;
            load.place = timeSince(45);
        }
        throw Error::loadComplete();
    }

    double readFooter(bool afterIntactLoad)
    {
        gapFlag = 1;
        const std::int32_t mark = here();
        try {
            int ones = 0;
            if (afterIntactLoad) {
                while (reader.readBit() != 0)
                    ones = ones + 1;
            } else {
                // steady one bits in a row, their two half cycles each within
                // 2 samples of the 0-bit length
                const int a = reader.zeroBitLength;
                for (;;) {
                    const int h1 = reader.halfCycleLength(true);
                    const int h2 = reader.halfCycleLength(true);
                    if (h1 + h2 < reader.bitThreshold)
                        break;
                    if (h1 >= a - 2 && h1 <= a + 2 && h2 >= a - 2 && h2 <= a + 2)
                        ones = ones + 1;
                    else
                        ones = 0;
                }
            }
            if (reader.readBits(8) == 0xA5 && (afterIntactLoad || ones >= 17)) {
                if (reader.readBit() == 0)
                    brokenSync = timeSince(45);
                gapFlag = 0;
            }
        } catch (const Error::endOfFile&) {
        } catch (const Error::badWavLength&) {
        }
        return timeSince(mark);
    }

    bool searchGap(PlainLoad& load, std::int32_t& gapMark)
    {
        headerMark = here();
        gapMark = here();
        try {
            int reads = 0;
            while (reads < 10) {
                if (reader.readBits(1) == 0xFF) {
                    reads = reads + 1;
                } else {
                    headerMark = here();
                    reads = 0;
                }
            }
        } catch (const Error::badWavLength&) {
            int skip = 0;
            const int limit = reader.minHalfCycle != 0 ? reader.minHalfCycle
                                                       : reader.zeroBitLength / 3;
            try {
                for (;;) {
                    if (reader.crossed() && skip >= limit)
                        break;
                    skip = skip + 1;
                }
            } catch (const Error::endOfFile&) {
                return true;
            }
            headerMark = here();
            load.gap = timeSince(gapMark) - timeSince(headerMark);
            return true;
        } catch (const Error::endOfFile&) {
        }
        load.gap = timeSince(gapMark) - timeSince(headerMark);
        return false;
    }

    PlainReader reader;
    std::int32_t headerMark = 0;
    unsigned char gapFlag = 1;
    double sharedTone = 0;
    double brokenSync = -1;  // the place of a sync whose stop bit was 0
    bool nextBehindLeader = true;  // the next load's sync stood behind a leader tone
    double nextLost = -1;          // where a leader tone before it ran into a silence
    Load::Damage endCause = Load::Damage::none;
};

struct Recording {
    const char* name;
    int rate, bits, channels;
    double offset;  // added to every level: moves the crossing level
    unsigned seed;
    // Whole loads with their check sums, ended by the end marker; else
    // random framed bytes with glitches.
    bool loads = false;
};

// A noisy tape signal of a little over two blocks: a leader, syncs, loads or
// random framed bytes with glitches, tone, exact silence on the middle value
// and stretches of a slow random walk that keeps meeting the crossing level.
// The channels carry the same signal with noise of their own; the last load
// may be cut short, and a 16-bit file ends with half a value.
std::vector<unsigned char> noisyTape(const Recording& r)
{
    std::mt19937 random(r.seed);
    auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const int scale = r.rate / 22050;
    std::vector<double> levels;  // one a frame
    auto halfCycle = [&](int samples, double value) {
        for (int i = 0; i < samples; ++i)
            levels.push_back(value);
    };
    auto bit = [&](int value, bool jitter) {
        const int half = (value != 0 ? 7 : 3) * scale;
        halfCycle(half + (jitter ? uniform(-1, 1) : 0), -90);
        if (value == 0)
            halfCycle(scale, 0);
        halfCycle(half + (jitter ? uniform(-1, 1) : 0), 90);
    };
    auto byte = [&](int value) {
        bit(0, true);
        for (int i = 0; i < 8; ++i)
            bit(value >> i & 1, true);
        bit(1, true);
    };
    auto walk = [&](int frames) {
        double v = 0;
        for (int i = 0; i < frames; ++i) {
            v = std::clamp(v + uniform(-2, 2), -20.0, 20.0);
            levels.push_back(v);
        }
    };

    const int bytesPerFrame = r.bits / 8 * r.channels;
    for (bool first = true; levels.size() * static_cast<std::size_t>(bytesPerFrame) < 420000;
         first = false) {
        for (int i = 0; i < (first ? 1900 : 300); ++i)
            bit(1, !first || i > 1000);
        byte(0xA5);
        if (r.loads) {
            unsigned sum = 0xA5;
            const int count = uniform(0, 1) == 0 ? uniform(0, 3) : uniform(4, 300);
            for (int i = 0; i < count; ++i) {
                const int value = uniform(0, 255);
                byte(value);
                sum += static_cast<unsigned>(value);
            }
            byte(static_cast<int>(0xFF - (sum & 0xFF)));
            // The end marker; after an even count, the filler and its stop bit.
            for (int i = count % 2 == 0 ? 10 : 1; i > 0; --i)
                bit(1, true);
        } else {
            for (int i = uniform(20, 200); i > 0; --i) {
                byte(uniform(0, 255));
                if (uniform(0, 40) == 0)
                    levels.back() = -levels.back();  // a one-sample glitch
            }
        }
        for (int i = uniform(50, 400); i > 0; --i)
            bit(1, true);
        const int between = uniform(0, 3);  // what lies between two loads
        if (between == 0)
            continue;  // nothing: the footer runs into the next leader
        if (between != 1)
            halfCycle(uniform(100, 3000) * scale, 0);
        if (between != 2)
        walk(uniform(200, 2000) * scale);
    }
    levels.resize(levels.size() - static_cast<std::size_t>(uniform(0, 4000) * scale));

    std::vector<unsigned char> data;
    for (double level : levels) {
        for (int c = 0; c < r.channels; ++c) {
            const double v = level == 0 ? r.offset : level + r.offset + uniform(-4, 4);
            if (r.bits == 8) {
                data.push_back(static_cast<unsigned char>(
                    std::clamp(std::lround(v * 1.28 + 128), 0L, 255L)));
            } else {
                const long w = std::clamp(std::lround(v * 327.67), -32768L, 32767L);
                data.push_back(static_cast<unsigned char>(w & 0xFF));
                data.push_back(static_cast<unsigned char>(w >> 8 & 0xFF));
            }
        }
    }
    if (r.bits == 16)
        data.push_back(0x80);
    std::vector<unsigned char> bytes =
        waveHeader(r.rate, r.bits, r.channels, static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// What one operation gave: a value, or which exception.
enum Outcome { value, endOfFile, badWavLength };

template <typename Operation>
Outcome run(Operation operation, int& result)
{
    try {
        result = operation();
        return value;
    } catch (const Error::endOfFile&) {
        return endOfFile;
    } catch (const Error::badWavLength&) {
        return badWavLength;
    }
}

void expectSameState(const BitReader& real, const PlainReader& plain)
{
    ASSERT_EQ(real.wav.position, plain.position);
    ASSERT_EQ(real.previousSample, plain.state.previousSample);
    ASSERT_EQ(real.halfCycleCount, plain.state.halfCycleCount);
    ASSERT_EQ(real.bitRegister, plain.bitRegister);
}

// Opens both readers on the recording, then drives them through the same
// random operations until some time after the end of the file.
void compareOn(const Recording& r, int minHalfCycle)
{
    const std::vector<unsigned char> bytes = noisyTape(r);
    writeFile("noisy.wav", bytes);
    BitReader real;
    real.open("noisy.wav", minHalfCycle, 0);
    PlainReader plain(bytes);
    const MeasuringState& state = plain.state;
    plain.minHalfCycle = minHalfCycle;
    plain.calibrate();

    EXPECT_EQ(real.level, plain.level);
    EXPECT_EQ(real.oneBitLength, plain.oneBitLength);
    EXPECT_EQ(real.zeroBitLength, plain.zeroBitLength);
    EXPECT_EQ(real.bitThreshold, plain.bitThreshold);
    EXPECT_EQ(real.averageNext, state.next);
    EXPECT_EQ(real.averageCount, state.count);
    EXPECT_EQ(real.averageSum, state.sum);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(real.averageRing[i], state.ring[i]) << i;
    expectSameState(real, plain);

    std::mt19937 random(r.seed + 1);
    int afterTheEnd = 0;
    int blockJumpedBack = 0;  // the last block whose start was jumped back over
    int blockChanges = 0;
    for (int step = 0; afterTheEnd < 30; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int choice = static_cast<int>(random() % 100);
        const double at = real.wav.position;
        const int block = static_cast<int>(at) / WavFile::blockSize;
        if (choice < 2 || block > blockJumpedBack) {
            // Back a little, or once a block into the block before, a few
            // values short of its end (an odd number of bytes half the time).
            double to = std::max(44.0, at - static_cast<double>(random() % 2000));
            if (block > blockJumpedBack) {
                blockJumpedBack = block;
                to = static_cast<double>(block) * WavFile::blockSize -
                     static_cast<double>(random() % 64 + 1);
                ++blockChanges;
            }
            real.wav.position = to;
            plain.position = to;
            continue;
        }
        int realResult = 0;
        int plainResult = 0;
        Outcome realOutcome;
        Outcome plainOutcome;
        if (choice < 40) {
            const bool check = choice < 25;
            realOutcome = run([&] { return real.halfCycleLength(check); }, realResult);
            plainOutcome = run([&] { return plain.halfCycleLength(check); }, plainResult);
        } else if (choice < 55) {
            realOutcome = run([&] { return static_cast<int>(real.crossed()); }, realResult);
            plainOutcome = run([&] { return static_cast<int>(plain.crossed()); }, plainResult);
        } else if (choice < 75) {
            realOutcome = run([&] { return static_cast<int>(real.readBits(1)); }, realResult);
            plainOutcome = run([&] { return static_cast<int>(plain.readBits(1)); }, plainResult);
        } else if (choice < 90) {
            realOutcome = run([&] { return static_cast<int>(real.readByte()); }, realResult);
            plainOutcome = run([&] { return static_cast<int>(plain.readBits(8)); }, plainResult);
        } else if (choice < 99) {
            realOutcome = run([&] { return static_cast<int>(real.readBit()); }, realResult);
            plainOutcome = run([&] { return static_cast<int>(plain.readBit()); }, plainResult);
        } else {
            realOutcome = run([&] { real.synchronize(); return 0; }, realResult);
            plainOutcome = run([&] { plain.synchronize(); return 0; }, plainResult);
        }
        ASSERT_EQ(realOutcome, plainOutcome);
        if (realOutcome == value) {
            ASSERT_EQ(realResult, plainResult);
        }
        expectSameState(real, plain);
        if (realOutcome == endOfFile)
            ++afterTheEnd;
    }
    EXPECT_EQ(blockChanges, static_cast<int>(bytes.size()) / WavFile::blockSize);
}

TEST(TapeReaderReference, FastPathsFollowThePlainRules)
{
    ScratchFolder folder;
    const Recording recordings[] = {
        {"8-bit mono", 22050, 8, 1, 0, 11},
        {"16-bit mono, offset", 22050, 16, 1, 30, 12},
        {"8-bit stereo at 44100 Hz", 44100, 8, 2, -20, 13},
        {"16-bit stereo", 22050, 16, 2, 10, 14},
    };
    // One after the other, as in one run of the desktop program: each reader
    // starts from zero, as the model's does.
    for (const Recording& r : recordings) {
        SCOPED_TRACE(r.name);
        compareOn(r, 0);
    }
    SCOPED_TRACE("shortest half cycle 3");
    compareOn(recordings[0], 3);
}

// The raw values at which the level changes, at both widths, against every
// crossing level the scale allows and those just past it: a ramp up and down
// through each value beside a change of level is measured as the model
// measures it, half cycle by half cycle, to the end of the file.
TEST(TapeReaderReference, EveryLevelSplitsTheRawValuesAsThePlainRules)
{
    ScratchFolder folder;
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        std::vector<unsigned char> one = waveHeader(22050, bits, 1, 2);
        one.resize(46);
        PlainReader probe(one);
        auto levelOf = [&](int raw) {
            probe.file[44] = static_cast<unsigned char>(raw & 0xFF);
            probe.file[45] = static_cast<unsigned char>(raw >> 8 & 0xFF);
            probe.position = 44;
            return probe.readSample();
        };
        const int lowest = bits == 8 ? 0 : -32768;
        const int highest = bits == 8 ? 255 : 32767;
        std::vector<int> ramp = {lowest};  // raw values
        for (int raw = lowest + 1; raw <= highest; ++raw)
            if (bits == 8 || levelOf(raw) != levelOf(raw - 1))
                ramp.insert(ramp.end(), {raw - 1, raw, std::min(raw + 1, highest)});
        ramp.push_back(highest);
        std::vector<unsigned char> data;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int> way = ramp;
            if (pass == 1)
                std::reverse(way.begin(), way.end());
            for (int raw : way) {
                data.push_back(static_cast<unsigned char>(raw & 0xFF));
                if (bits == 16)
                    data.push_back(static_cast<unsigned char>(raw >> 8 & 0xFF));
            }
        }
        std::vector<unsigned char> bytes =
            waveHeader(22050, bits, 1, static_cast<std::uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        writeFile("ramp.wav", bytes);

        for (int level = -102; level <= 102; ++level) {
            SCOPED_TRACE(level);
            CycleReader real;
            real.open("ramp.wav", 0, 0);
            PlainReader plain(bytes);
            real.level = plain.level = level;
            real.wav.position = plain.position = 44;
            int realLength = 0;
            int plainLength = 0;
            Outcome outcome;
            do {
                outcome = run([&] { return static_cast<int>(real.halfCycleLength(false)); },
                              realLength);
                ASSERT_EQ(outcome, run([&] { return plain.halfCycleLength(false); }, plainLength));
                if (outcome == value) {
                    ASSERT_EQ(realLength, plainLength);
                }
                ASSERT_EQ(real.wav.position, plain.position);
                ASSERT_EQ(real.previousSample, plain.state.previousSample);
                ASSERT_EQ(real.halfCycleCount, plain.state.halfCycleCount);
            } while (outcome == value);
        }
    }
}

// The decoder's first reading of a recording as it stands, as decode runs
// it: the second readings that follow it where a load came out damaged are
// tested with the captures they are for (RealCaptureTest).
int firstReading(MarbekFile& file, const char* name, int minHalfCycle)
{
    BitReader reader;
    reader.open(name, minHalfCycle, 0);
    file.decodeLoads(reader, 1);
    return 0;
}

// Whole decodings: every load to the last bit of its lengths, and every
// status report in order, as the model gives them.
TEST(TapeReaderReference, DecoderFollowsThePlainSteps)
{
    ScratchFolder folder;
    const Recording recordings[] = {
        {"8-bit mono", 22050, 8, 1, 0, 21, true},
        {"16-bit mono, offset", 22050, 16, 1, 30, 22, true},
        {"8-bit stereo at 44100 Hz", 44100, 8, 2, -20, 23, true},
        {"16-bit stereo at 44100 Hz", 44100, 16, 2, 10, 24, true},
        {"8-bit mono, glitches", 22050, 8, 1, 0, 25, false},
        {"16-bit mono, glitches", 22050, 16, 1, -10, 26, false},
    };
    int loadsCompared = 0;
    int damagedCompared = 0;
    for (const Recording& r : recordings) {
        for (int minHalfCycle : {0, 2}) {
            SCOPED_TRACE(std::string(r.name) + ", shortest half cycle " +
                         std::to_string(minHalfCycle));
            const std::vector<unsigned char> bytes = noisyTape(r);
            writeFile("noisy.wav", bytes);
            PlainDecoder plain(bytes, minHalfCycle);
            const int expected = plain.decode();

            MarbekFile file;
            file.setFileFormat(2);
            file.setFormatTwoLimit(2);
            file.setMinHalfCycle(minHalfCycle);
            RecordingHooks::clear();
            testing::internal::CaptureStderr();
            EXPECT_EQ(firstReading(file, "noisy.wav", minHalfCycle), expected);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

            EXPECT_EQ(RecordingHooks::calls(), plain.hooks);
            EXPECT_EQ(file.getNoisePlaces(), plain.noise);
            ASSERT_EQ(file.getLoadCount(), static_cast<int>(plain.loads.size()));
            for (int i = 0; i < file.getLoadCount(); ++i) {
                SCOPED_TRACE("load " + std::to_string(i + 1));
                const Load& real = *file.getLoad(i);
                const PlainLoad& model = plain.loads[static_cast<std::size_t>(i)];
                EXPECT_EQ(real.getLoadNumber(), model.number);
                EXPECT_EQ(real.getFormat(), model.format);
                EXPECT_EQ(real.getByteCount(), model.byteCount);
                EXPECT_EQ(real.getCheckSum(), model.checkSum);
                EXPECT_EQ(real.getReadCheckSum(), model.readCheckSum);
                EXPECT_EQ(real.getHeaderLength(), model.header);
                EXPECT_EQ(real.getFooterLength(), model.footer);
                EXPECT_EQ(real.getGapLength(), model.gap);
                EXPECT_EQ(real.getCheckSumRead(), model.checkSumRead);
                EXPECT_EQ(real.getDamage(), model.damage);
                EXPECT_EQ(real.getDamagePlace(), model.place);
                EXPECT_EQ(0, std::memcmp(real.data, model.data, sizeof model.data));
                damagedCompared += model.damage != Load::Damage::none ? 1 : 0;
            }
            loadsCompared += file.getLoadCount();
        }
    }
    EXPECT_GT(loadsCompared, 100);
    EXPECT_GT(damagedCompared, 20);
}

}  // namespace
