#pragma once

#include "tests/support/DeathText.h"

// Wave-file bytes for tests: a 44-byte header for given parameters, and a
// death-test pattern that matches one message and nothing else.

#include <cstdint>
#include <string>
#include <vector>

// The usual 44-byte header (fmt size 16) of a PCM file whose data chunk holds
// dataLength bytes.
inline std::vector<unsigned char> waveHeader(int sampleRate, int bitsPerSample, int channels,
                                             std::uint32_t dataLength)
{
    const int blockAlign = bitsPerSample / 8 * channels;
    const std::uint32_t values[] = {
        36 + dataLength, 16, static_cast<std::uint32_t>(sampleRate),
        static_cast<std::uint32_t>(sampleRate * blockAlign), dataLength};
    std::vector<unsigned char> bytes;
    auto text = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(t[i]));
    };
    auto value = [&](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    text("RIFF");
    value(values[0], 4);
    text("WAVE");
    text("fmt ");
    value(values[1], 4);
    value(1, 2);
    value(static_cast<std::uint32_t>(channels), 2);
    value(values[2], 4);
    value(values[3], 4);
    value(static_cast<std::uint32_t>(blockAlign), 2);
    value(static_cast<std::uint32_t>(bitsPerSample), 2);
    text("data");
    value(values[4], 4);
    return bytes;
}
