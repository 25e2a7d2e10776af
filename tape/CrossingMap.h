#pragma once

// Where the byte values of the wave file's cached block cross the level:
// one bit a value, found for the whole block the first time a scan reaches
// it, and kept until the block is filled again or the level moves.
//
//   word k / 64, bit k % 64: block[k] crosses the level
//
// Value k crosses when it lies off the level and on another side than value
// k - 1, which depends on the two values alone. At 22050 Hz a half cycle is
// only a few samples long, so its end costs less as a look-up in these words
// than as a fresh comparison of the values; a silence costs a word for 64
// values. Bit 0 stays clear: the value before the block's first lies in
// another block, and a scan that starts at a value decides that value
// itself, from the side of the sample before it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tape/ValueScan.h"
#include "tape/WavFile.h"

class CrossingMap {
public:
    // Whether the map holds the crossings of the block as filled for the
    // `fills`-th time.
    bool holds(int fills) const { return fills == mapFills; }
    void forget() { mapFills = -1; }

    // Finds the crossings of the `count` values at `block`, which the wave
    // file filled for the `fills`-th time.
    void build(const unsigned char* block, int count, int fills, const ValueScan::ByteSides& sides)
    {
        // Where each value lies, 64 values a word (the last word's values
        // copied out, so that nothing past the block is read), and the
        // crossings from that: below (or above) the level where the value
        // before was not.
        std::uint64_t lastBelow = 0;
        std::uint64_t lastAbove = 0;
        for (int k = 0; k < count; k += 64) {
            std::uint64_t below = 0;
            std::uint64_t above = 0;
            if (count - k >= 64) {
                ValueScan::sideBits(block + k, sides, below, above);
            } else {
                unsigned char last[64] = {};
                std::memcpy(last, block + k, static_cast<std::size_t>(count - k));
                ValueScan::sideBits(last, sides, below, above);
                const std::uint64_t held = (std::uint64_t{1} << (count - k)) - 1;
                below &= held;
                above &= held;
            }
            const std::uint64_t wasBelow = below << 1 | lastBelow >> 63;
            const std::uint64_t wasAbove = above << 1 | lastAbove >> 63;
            bits[k / 64] = (below & ~wasBelow) | (above & ~wasAbove);
            lastBelow = below;
            lastAbove = above;
        }
        bits[0] &= ~std::uint64_t{1};
        mapFills = fills;
    }

    // The first crossing at or after `from`, before `end`; `end` when there
    // is none. from < end <= the count the map was built for.
    int next(int from, int end) const
    {
        int w = from / 64;
        std::uint64_t word = bits[w] >> (from % 64);
        int at = from;
        while (word == 0) {
            at = ++w * 64;
            if (at >= end)
                return end;
            word = bits[w];
        }
        at += std::countr_zero(word);
        return at < end ? at : end;
    }

private:
    int mapFills = -1;  // none yet
    std::uint64_t bits[(WavFile::blockSize + 63) / 64] = {};
};
