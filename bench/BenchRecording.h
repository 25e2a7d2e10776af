#pragma once

// A recording for the benchmarks: full loads of random bytes (the same bytes
// on every call), `gapSeconds` of silence after each, written as tape signal.
// A load of 8000 bytes takes about 40 s of tape.

#include <memory>
#include <random>
#include <string>

#include "loadfile/MarbekFile.h"
#include "tests/support/MarbekFileInspector.h"

inline void writeBenchRecording(const std::string& name, int loads, int loadBytes, int rate,
                                int bits, int channels, double gapSeconds = 1.0)
{
    auto file = std::make_unique<MarbekFile>();
    std::mt19937 random(2024);
    for (int i = 0; i < loads; ++i) {
        Load load;
        load.setFormat(1);
        load.setByteCount(loadBytes);
        for (int b = 0; b < loadBytes; ++b)
            load.data[b] = static_cast<unsigned char>(random());
        load.setCheckSum(static_cast<unsigned char>(load.calculateCheckSum()));
        load.setGapLength(gapSeconds);
        MarbekFileInspector::loads(*file).push_back(load);
    }
    file->writeWav(name.c_str(), rate, bits, channels);
}
