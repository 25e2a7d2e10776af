#pragma once

// Reading the tape signal back out of a recording, for tests: the samples of
// a .wav file become a string of bits, one character a bit cycle ('1' for a
// 14-sample cycle, '0' for a 7-sample cycle at 22050 Hz) and '_' for every
// sample of silence. The expected signal of a load is built the same way
// from its tape bytes, straight from the framing rules:
//
//   leader 1s | 0 A5 1 | 0 b0 1 m b1 1 | ... | footer 1s | silence
//
// Everything here is independent of the writer under test.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TapeSignal {

struct Recording {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    // One level class per 1/22050 s: -1 low, 0 middle, +1 high.
    std::vector<int> levels;
};

inline unsigned readLe(const std::vector<unsigned char>& bytes, std::size_t at, int size)
{
    unsigned value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// The levels the writer uses, as stored with its 95 % volume:
// 8-bit 0x00 / 0x78 / 0xF2, 16-bit -32768 / -1639 / 29490.
inline int levelClass(int bits, int value)
{
    if (bits == 8) {
        if (value == 0x00) return -1;
        if (value == 0x78) return 0;
        if (value == 0xF2) return 1;
    } else {
        if (value == -32768) return -1;
        if (value == -1639) return 0;
        if (value == 29490) return 1;
    }
    ADD_FAILURE() << "unexpected sample value " << value;
    return 0;
}

// Parses the 44-byte header and the samples; every channel must carry the
// same level, and at 44100 Hz every level must fill two frames.
inline Recording parseRecording(const std::vector<unsigned char>& file)
{
    Recording recording;
    if (file.size() < 44) {
        ADD_FAILURE() << "recording shorter than its header";
        return recording;
    }
    recording.channels = static_cast<int>(readLe(file, 22, 2));
    recording.sampleRate = static_cast<int>(readLe(file, 24, 4));
    recording.bitsPerSample = static_cast<int>(readLe(file, 34, 2));
    const int valueSize = recording.bitsPerSample / 8;
    const int frameSize = valueSize * recording.channels;
    const int repeat = recording.sampleRate == 44100 ? 2 : 1;
    if (frameSize <= 0) {
        ADD_FAILURE() << "bad header";
        return recording;
    }
    const std::size_t frames = (file.size() - 44) / static_cast<std::size_t>(frameSize);
    EXPECT_EQ((file.size() - 44) % static_cast<std::size_t>(frameSize), 0u);
    EXPECT_EQ(frames % static_cast<std::size_t>(repeat), 0u);
    std::vector<int> frameLevels;
    frameLevels.reserve(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        int first = 0;
        for (int c = 0; c < recording.channels; ++c) {
            std::size_t at = 44 + f * static_cast<std::size_t>(frameSize) +
                             static_cast<std::size_t>(c * valueSize);
            int value = valueSize == 1 ? file[at]
                                       : static_cast<int16_t>(readLe(file, at, 2));
            int level = levelClass(recording.bitsPerSample, value);
            if (c == 0)
                first = level;
            else if (level != first)
                ADD_FAILURE() << "channels differ at frame " << f;
        }
        frameLevels.push_back(first);
    }
    for (std::size_t f = 0; f + static_cast<std::size_t>(repeat) <= frames; f += repeat) {
        if (repeat == 2 && frameLevels[f] != frameLevels[f + 1])
            ADD_FAILURE() << "44100 Hz frames not doubled at " << f;
        recording.levels.push_back(frameLevels[f]);
    }
    return recording;
}

// Bit cycles: low half, an optional middle sample, high half. A run of
// middle samples outside a cycle is silence.
inline std::string bitsOf(const Recording& recording)
{
    const std::vector<int>& v = recording.levels;
    std::string bits;
    std::size_t i = 0;
    while (i < v.size()) {
        if (v[i] == 0) {
            bits += '_';
            ++i;
            continue;
        }
        std::size_t start = i;
        int low = 0, middle = 0, high = 0;
        while (i < v.size() && v[i] == -1) { ++low; ++i; }
        while (i < v.size() && v[i] == 0 && middle < 1) { ++middle; ++i; }
        while (i < v.size() && v[i] == 1) { ++high; ++i; }
        if (low == 7 && middle == 0 && high == 7) {
            bits += '1';
        } else if (low == 3 && middle == 1 && high == 3) {
            bits += '0';
        } else {
            ADD_FAILURE() << "no bit cycle at sample " << start << " (" << low << " low, "
                          << middle << " middle, " << high << " high)";
            return bits;
        }
    }
    return bits;
}

inline std::string bitsOf(const std::vector<unsigned char>& file)
{
    return bitsOf(parseRecording(file));
}

// --- the expected signal -------------------------------------------------

inline std::string byteBits(unsigned char value)  // lowest bit first
{
    std::string bits;
    for (int i = 0; i < 8; ++i)
        bits += (value >> i & 1) ? '1' : '0';
    return bits;
}

// The fewest 1 bits whose bytes, plus one, reach the length in bytes: the
// tone rule, at 22050 Hz 8-bit mono (14 bytes a bit).
inline int toneBits(double seconds)
{
    int count = 0;
    while (count * 14 + 1 < seconds * 22050)
        ++count;
    return count;
}

// A load's signal from its tape bytes (data bytes and check sum, and the
// filler when their number is odd), as values.
inline std::string loadBits(int leader, const std::vector<unsigned char>& tapeBytes, bool oddCount,
                            int footer, int silence = 0)
{
    std::string bits(static_cast<std::size_t>(leader), '1');
    bits += "0" + byteBits(0xA5) + "1";
    for (std::size_t k = 0; k + 1 < tapeBytes.size(); k += 2) {
        bool last = k + 2 >= tapeBytes.size();
        bits += "0" + byteBits(tapeBytes[k]) + "1";
        bits += (last && oddCount) ? "1" : "0";
        bits += byteBits(tapeBytes[k + 1]) + "1";
    }
    bits += std::string(static_cast<std::size_t>(footer), '1');
    bits += std::string(static_cast<std::size_t>(silence), '_');
    return bits;
}

// The check sum of data bytes given as values: 0xFF - (0xA5 + sum).
inline unsigned char checkSumOf(const std::vector<unsigned char>& values)
{
    unsigned sum = 0xA5;
    for (unsigned char v : values)
        sum += v;
    return static_cast<unsigned char>(0xFF - (sum & 0xFF));
}

// --- reading loads back --------------------------------------------------

struct DecodedLoad {
    int leader = 0;                  // 1 bits before the sync
    std::vector<unsigned char> bytes;  // every framed byte up to the end marker
    int trailingOnes = 0;            // 1 bits after the end marker
    int silence = 0;                 // silent samples after them
};

// Reads loads by the framing rule: after a byte's stop bit, 0 starts the
// next byte and 1 is the end marker (the byte before it was the check sum).
inline std::vector<DecodedLoad> decodeLoads(const std::string& bits)
{
    std::vector<DecodedLoad> loads;
    std::size_t i = 0;
    auto readByte = [&](unsigned char& value) {
        if (i + 10 > bits.size() || bits[i] != '0' || bits[i + 9] != '1')
            return false;
        value = 0;
        for (int b = 0; b < 8; ++b)
            if (bits[i + 1 + static_cast<std::size_t>(b)] == '1')
                value = static_cast<unsigned char>(value | 1 << b);
        i += 10;
        return true;
    };
    while (i < bits.size()) {
        DecodedLoad load;
        while (i < bits.size() && bits[i] == '1') { ++load.leader; ++i; }
        unsigned char sync = 0;
        if (!readByte(sync) || sync != 0xA5) {
            ADD_FAILURE() << "no sync at bit " << i;
            return loads;
        }
        unsigned char value = 0;
        while (i < bits.size() && bits[i] == '0' && readByte(value))
            load.bytes.push_back(value);
        if (i < bits.size() && bits[i] == '1')
            ++i;  // the end marker
        while (i < bits.size() && bits[i] == '1') { ++load.trailingOnes; ++i; }
        while (i < bits.size() && bits[i] == '_') { ++load.silence; ++i; }
        loads.push_back(load);
    }
    return loads;
}

}  // namespace TapeSignal
