// The search for the first value outside a band, a vector at a time,
// against a plain loop that compares one value at a time: every start and
// end around the vector's width, at either alignment, for bands at the ends
// of the scale, single values, the whole scale and empty bands.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tape/ValueScan.h"

namespace {

template <int width>
int plainFirstOutside(const unsigned char* values, int from, int end, int lo, int hi)
{
    for (int i = from; i < end; ++i) {
        const int raw = width == 1 ? values[i]
                                   : static_cast<std::int16_t>(static_cast<std::uint16_t>(
                                         values[2 * i] | values[2 * i + 1] << 8));
        if (raw < lo || raw > hi)
            return i;
    }
    return end;
}

template <int width>
void compareOnBands(const std::vector<std::pair<int, int>>& bands, unsigned seed)
{
    std::mt19937 random(seed);
    const int lowest = width == 1 ? 0 : -32768;
    const int highest = width == 1 ? 255 : 32767;
    for (const auto& bounds : bands) {
        const int lo = bounds.first;
        const int hi = bounds.second;
        SCOPED_TRACE(std::to_string(lo) + " .. " + std::to_string(hi));
        const ValueScan::Band<width> band(lo, hi);
        // Runs inside the band broken by single values outside it (just
        // outside where there is room), so every kind of run occurs.
        auto inside = [&] {
            return lo > hi ? lowest : std::uniform_int_distribution<int>(lo, hi)(random);
        };
        auto outside = [&] {
            std::vector<int> choices;
            for (int raw : {lo - 1, hi + 1, lowest, highest})
                if (raw >= lowest && raw <= highest && (raw < lo || raw > hi))
                    choices.push_back(raw);
            return choices.empty() ? inside() : choices[random() % choices.size()];
        };
        for (int trial = 0; trial < 40; ++trial) {
            const int count = 1 + static_cast<int>(random() % 80);
            const int gap = static_cast<int>(random() % 40);
            std::vector<unsigned char> bytes(1);  // one byte in front: odd addresses too
            for (int i = 0; i < count; ++i) {
                const int raw = static_cast<int>(random() % (gap + 1)) == 0 ? outside() : inside();
                bytes.push_back(static_cast<unsigned char>(raw & 0xFF));
                if (width == 2)
                    bytes.push_back(static_cast<unsigned char>(raw >> 8 & 0xFF));
            }
            for (std::size_t start : {0, 1}) {
                const unsigned char* values = bytes.data() + start;
                const int valueCount = static_cast<int>((bytes.size() - start) / width);
                for (int from = 0; from <= valueCount; ++from)
                    for (int end = from; end <= valueCount; ++end)
                        ASSERT_EQ(ValueScan::firstOutside<width>(values, from, end, band),
                                  plainFirstOutside<width>(values, from, end, lo, hi))
                            << "from " << from << " to " << end << ", trial " << trial;
            }
        }
    }
}

TEST(ValueScan, FirstOutsideFollowsThePlainLoop)
{
    compareOnBands<1>({{0, 255}, {0, 0}, {255, 255}, {0, 127}, {128, 255}, {120, 120},
                       {3, 250}, {127, 128}, {256, 255}, {0, -1}, {129, 128}},
                      1);
    compareOnBands<2>({{-32768, 32767}, {-32768, -32768}, {32767, 32767}, {-32768, -1},
                       {0, 32767}, {-328, 326}, {-1, 0}, {32767, 32766}, {-32768, -32769},
                       {100, 99}},
                      2);
}

}  // namespace
