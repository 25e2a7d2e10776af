#pragma once

// A tape of five loads at 22050 samples a second, 8-bit mono, with one kind
// of damage put into it: the recording as a user digitises it from a worn
// cassette. The same tape without the damage is the reference an intact
// load must match.
//
//   load:   leader | sync | framed bytes, check sum, end | footer | silence
//   load 1  1000 ones, then 300 for the others; footers of 60 ones; 0.1 s
//   of silence between loads, except where a case needs load 3's footer to
//   run straight into load 4's sync.

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "tests/support/SyntheticWave.h"

namespace DamagedTape {

enum class Damage {
    none,
    dataStopBit,      // a 0 stop bit in a data byte of load 3
    checkSumStopBit,  // a 0 stop bit in the check-sum byte of load 3
    syncStopBit,      // load 3's footer runs into load 4's sync, whose stop bit is 0
    noise,            // white noise at full scale over the bytes of load 3
    dropout,          // 20 ms of silence inside the bytes of load 3
    cut,              // the recording ends inside the bytes of load 5
};

constexpr int loadCount = 5;
constexpr int sampleRate = 22050;

// The bytes of load n (1 to 5): lengths odd and even, values of every kind.
inline std::vector<unsigned> dataOf(int n)
{
    const int lengths[loadCount] = {41, 517, 300, 26, 180};
    std::vector<unsigned> data;
    for (int i = 0; i < lengths[n - 1]; ++i)
        data.push_back(static_cast<unsigned>(i * (n * 2 + 5) + n * 17) & 0xFF);
    return data;
}

struct Tape {
    SyntheticWave::Signal signal;
    std::size_t damageAt = 0;  // the sample where the damage is, for a damaged tape
    int damagedLoad = 0;       // 1 to 5; 0 for none
};

// The tape with the damage, or (withDamage false) the same tape without it.
inline Tape build(Damage damage, bool withDamage = true)
{
    using SyntheticWave::Signal;
    Tape tape;
    Signal& s = tape.signal;
    std::size_t bytesBegin = 0;
    std::size_t bytesEnd = 0;
    for (int n = 1; n <= loadCount; ++n) {
        s.ones(n == 1 ? 1000 : 300);
        if (n == 4 && damage == Damage::syncStopBit && withDamage) {
            // 0, 0xA5 and two 0 bits in place of the stop bit's cycle
            s.bit(0).byte(0xA5);
            tape.damageAt = s.samples.size();
            s.bit(0).bit(0);
        } else {
            s.sync();
        }
        const std::vector<unsigned> data = dataOf(n);
        std::vector<unsigned> bytes = data;
        bytes.push_back(SyntheticWave::checkSumOf(data));
        if (n == 3)
            bytesBegin = s.samples.size();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const bool badStop = withDamage && n == 3 &&
                                 ((damage == Damage::dataStopBit && i == 123) ||
                                  (damage == Damage::checkSumStopBit && i + 1 == bytes.size()));
            s.bit(0).byte(bytes[i]);
            if (badStop) {
                tape.damageAt = s.samples.size();
                s.bit(0).bit(0);  // as long as the 1 they replace
            } else {
                s.bit(1);
            }
        }
        if (data.size() % 2 == 0)  // the check sum opens the last pair
            s.bit(1).byte(0xFF).bit(1);
        else
            s.bit(1);
        if (n == 3)
            bytesEnd = s.samples.size();
        if (n == 5 && damage == Damage::cut && withDamage) {
            tape.damageAt = s.samples.size() - 1500;
            s.samples.resize(tape.damageAt);
            break;
        }
        s.ones(60);
        if (!(n == 3 && damage == Damage::syncStopBit))
            s.silence(sampleRate / 10);
    }
    if (withDamage && damage == Damage::noise) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(-128, 127);
        for (std::size_t i = bytesBegin + 2000; i < bytesEnd - 2000; ++i)
            s.samples[i] = static_cast<unsigned char>(std::clamp(s.samples[i] + noise(random), 0, 255));
        tape.damageAt = bytesBegin + 2000;
    }
    if (withDamage && damage == Damage::dropout) {
        tape.damageAt = bytesBegin + 3000;
        std::fill_n(s.samples.begin() + static_cast<std::ptrdiff_t>(tape.damageAt), sampleRate / 50,
                    SyntheticWave::middle);
    }
    switch (damage) {
    case Damage::none:
        tape.damagedLoad = 0;
        break;
    case Damage::syncStopBit:
        tape.damagedLoad = 4;
        break;
    case Damage::cut:
        tape.damagedLoad = 5;
        break;
    default:
        tape.damagedLoad = 3;
    }
    if (!withDamage)
        tape.damagedLoad = 0;
    return tape;
}

inline double secondsAt(std::size_t sample) { return static_cast<double>(sample) / sampleRate; }

}  // namespace DamagedTape
