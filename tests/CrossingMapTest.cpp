// The crossings of a block of byte values, found 64 at a time, against a
// plain loop over the values: blocks ending on and around word and vector
// edges, every start and end of a search, for levels inside the scale and
// at its ends (one side with no values at all).

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tape/CrossingMap.h"

namespace {

struct Level {
    int firstOnLevel;  // raw values below lie below the level
    int firstAbove;    // raw values from here on lie above it
};

int plainSide(int raw, const Level& level)
{
    return raw < level.firstOnLevel ? -1 : raw < level.firstAbove ? 0 : 1;
}

// The first k from `from` on, before `end`, with value k off the level and
// on another side than value k - 1 (never k = 0, which has no value before).
int plainNext(const std::vector<unsigned char>& block, int from, int end, const Level& level)
{
    for (int k = std::max(from, 1); k < end; ++k) {
        const int side = plainSide(block[k], level);
        if (side != 0 && side != plainSide(block[k - 1], level))
            return k;
    }
    return end;
}

TEST(CrossingMap, FindsTheCrossingsThePlainLoopFinds)
{
    const Level levels[] = {{120, 129}, {128, 128}, {128, 129}, {0, 1}, {0, 0}, {256, 256}, {255, 256}};
    std::mt19937 random(8);
    auto map = std::make_unique<CrossingMap>();
    int fills = 0;
    for (const Level& level : levels) {
        SCOPED_TRACE(std::to_string(level.firstOnLevel) + ", " + std::to_string(level.firstAbove));
        const ValueScan::ByteSides sides(ValueScan::Band<1>(0, level.firstOnLevel - 1),
                                         ValueScan::Band<1>(level.firstAbove, 255));
        // Runs on one side, the level and the ends of the scale, so that
        // crossings fall on every lane of a vector and bit of a word.
        const int values[] = {0, 1, 119, 120, 128, 129, 254, 255};
        for (int count : {0, 1, 2, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200}) {
            std::vector<unsigned char> block;
            while (static_cast<int>(block.size()) < count) {
                const int value = values[random() % 8];
                for (int run = 1 + static_cast<int>(random() % 6); run > 0; --run)
                    block.push_back(static_cast<unsigned char>(value));
            }
            block.resize(count);
            map->build(block.data(), count, ++fills, sides);
            ASSERT_TRUE(map->holds(fills));
            for (int from = 0; from < count; ++from)
                for (int end = from + 1; end <= count; ++end)
                    ASSERT_EQ(map->next(from, end), plainNext(block, from, end, level))
                        << count << " values, from " << from << " to " << end;
        }
    }
    map->forget();
    EXPECT_FALSE(map->holds(fills));
}

}  // namespace
