#pragma once

// Tiny recordings for the tape reader's tests, built sample by sample: a
// 44-byte header and the raw channel values, so a test controls every
// crossing, every half cycle and every bit.

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/support/WavBytes.h"

namespace SyntheticWave {

// Raw 8-bit values and the levels they read as.
inline constexpr unsigned char low = 0x00;     // -100
inline constexpr unsigned char middle = 0x80;  // 0
inline constexpr unsigned char high = 0xFF;    // +99

inline std::vector<unsigned char> header(int rate, int bits, int channels, std::size_t dataLength)
{
    return waveHeader(rate, bits, channels, static_cast<std::uint32_t>(dataLength));
}

// Writes an 8-bit recording of the given raw values (one per channel value).
inline void write(const std::string& name, const std::vector<unsigned char>& values,
                  int rate = 22050, int channels = 1)
{
    std::vector<unsigned char> bytes = header(rate, 8, channels, values.size());
    bytes.insert(bytes.end(), values.begin(), values.end());
    writeFile(name, bytes);
}

// The check sum the machine writes after a load's bytes:
// 0xFF - ((0xA5 + the bytes) mod 256).
inline unsigned checkSumOf(const std::vector<unsigned>& data)
{
    unsigned sum = 0xA5;
    for (unsigned value : data)
        sum += value;
    return (0xFF - sum) & 0xFF;
}

// Samples of the tape signal at 22050 samples a second, 8-bit mono: a 1 bit is
// 7 low and 7 high, a 0 bit 3 low, 1 middle and 3 high.
class Signal {
public:
    Signal& bit(int value)
    {
        if (value != 0) {
            run(low, 7);
            run(high, 7);
        } else {
            run(low, 3);
            run(middle, 1);
            run(high, 3);
        }
        return *this;
    }
    Signal& bits(const std::string& text)  // "1 0110": blanks are ignored
    {
        for (char c : text)
            if (c == '0' || c == '1')
                bit(c - '0');
        return *this;
    }
    Signal& ones(int count)
    {
        for (int i = 0; i < count; ++i)
            bit(1);
        return *this;
    }
    // Eight bits, lowest first: a tape byte's value.
    Signal& byte(unsigned value)
    {
        for (int i = 0; i < 8; ++i)
            bit(static_cast<int>(value >> i & 1));
        return *this;
    }
    // Start bit, the byte, stop bit: one framed byte without what follows.
    Signal& framed(unsigned value) { return bit(0).byte(value).bit(1); }
    Signal& sync() { return framed(0xA5); }
    Signal& silence(int samples) { return run(middle, samples); }
    Signal& run(unsigned char value, int count)
    {
        samples.insert(samples.end(), static_cast<std::size_t>(count), value);
        return *this;
    }
    // A load of plain bytes as the machine frames it: pairs of framed bytes,
    // the check sum after the data, the end marker 1 after the check sum.
    Signal& load(const std::vector<unsigned>& data, int leaderBits = 300)
    {
        ones(leaderBits).sync();
        for (unsigned value : data)
            framed(value);
        framed(checkSumOf(data));
        if (data.size() % 2 == 0)  // the check sum opens the last pair
            bit(1).byte(0xFF).bit(1);
        else
            bit(1);
        return *this;
    }
    void write(const std::string& name) const { SyntheticWave::write(name, samples); }

    std::vector<unsigned char> samples;
};

}  // namespace SyntheticWave
