#pragma once

// Tapes as people capture them: a tape written by Sondrel's own encoder
// (44100 Hz, 16 bits, mono), its signal as values from -1 to 1, and the
// ways a capture changes it: one channel silent, inverted, late or noisy, a
// low level, an offset or a drift of the middle, a high-pass, hiss.
//
//   Sondrel's recording -> signal (-1 .. 1) -> a capture (1 or 2 channels)
//                       -> 16-bit wave file -> the decoder

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "loadfile/MarbekFile.h"
#include "tests/support/MarbekFileInspector.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaveEncodings.h"

namespace CapturedSignal {

constexpr int sampleRate = 44100;

using Channel = std::vector<double>;

struct Capture {
    Channel left;
    Channel right;  // empty: a mono capture
};

// Writes `count` loads of random bytes (lengths from `shortest` on) as
// Sondrel writes them, and returns the signal.
inline Channel tapeSignal(int count, int shortest, unsigned seed, double gapSeconds = 0.5)
{
    auto file = std::make_unique<MarbekFile>();
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        Load load;
        load.setFormat(1);
        const int length = shortest + static_cast<int>(random() % 200);
        load.setByteCount(length);
        for (int b = 0; b < length; ++b)
            load.data[b] = static_cast<unsigned char>(random());
        load.setCheckSum(static_cast<unsigned char>(load.calculateCheckSum()));
        load.setGapLength(gapSeconds);
        MarbekFileInspector::loads(*file).push_back(load);
    }
    file->writeWav("sondrel.wav", sampleRate, 16, 1);
    const std::vector<std::int16_t> values = WaveEncodings::sixteenBitValues(readBytes("sondrel.wav"));
    Channel signal(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        signal[i] = values[i] / 32768.0;
    return signal;
}

inline double rms(const Channel& signal)
{
    double sum = 0;
    for (double v : signal)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(signal.size()));
}

inline Channel scaled(const Channel& signal, double gain, double offset = 0)
{
    Channel out(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        out[i] = signal[i] * gain + offset;
    return out;
}

inline Channel late(const Channel& signal, int samples)
{
    Channel out(signal.size(), 0.0);
    std::copy(signal.begin(), signal.end() - samples, out.begin() + samples);
    return out;
}

// One-pole filters, as a cheap recorder's input stage or a cable makes them.
inline Channel highPassed(const Channel& signal, double cutoff)
{
    const double a = 1.0 / (1.0 + 2 * std::numbers::pi * cutoff / sampleRate);
    Channel out(signal.size());
    double previousIn = 0;
    double previousOut = 0;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        previousOut = a * (previousOut + signal[i] - previousIn);
        previousIn = signal[i];
        out[i] = previousOut;
    }
    return out;
}

inline Channel lowPassed(const Channel& signal, double cutoff)
{
    const double a = 1.0 - std::exp(-2 * std::numbers::pi * cutoff / sampleRate);
    Channel out(signal.size());
    double state = 0;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        state += a * (signal[i] - state);
        out[i] = state;
    }
    return out;
}

// Noise of RMS 1: white, or pink (-3 dB an octave, by summed one-pole
// filters of white noise).
inline Channel noise(std::size_t length, bool pink, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    Channel out(length);
    double b[6] = {};
    for (std::size_t i = 0; i < length; ++i) {
        const double w = gauss(random);
        if (!pink) {
            out[i] = w;
            continue;
        }
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        out[i] = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + w * 0.5362;
    }
    return scaled(out, 1.0 / rms(out));
}

// The signal with hiss `db` below its own RMS (the whole recording's).
inline Channel withHiss(const Channel& signal, const Channel& hiss, double db)
{
    const double gain = rms(signal) * std::pow(10.0, -db / 20) / rms(hiss);
    Channel out(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        out[i] = signal[i] + gain * hiss[i];
    return out;
}

inline void write(const std::string& name, const Capture& capture)
{
    const bool stereo = !capture.right.empty();
    std::vector<std::int16_t> values;
    values.reserve(capture.left.size() * (stereo ? 2 : 1));
    auto value = [](double v) {
        return static_cast<std::int16_t>(std::lround(std::clamp(v * 32768.0, -32768.0, 32767.0)));
    };
    for (std::size_t i = 0; i < capture.left.size(); ++i) {
        values.push_back(value(capture.left[i]));
        if (stereo)
            values.push_back(value(capture.right[i]));
    }
    writeFile(name, WaveEncodings::waveFile(sampleRate, stereo ? 2 : 1,
                                            WaveEncodings::wideEncodings()[0], values));
}

}  // namespace CapturedSignal
