/*
 * Tests LoadFileInput, a reader that pulls bytes from a std::streambuf in blocks of blockSize.
 * next() yields one byte at a time and -1 once the input is over, and read() copies a counted run
 * and returns how many bytes it got. setBack() steps back over bytes already handed out, and
 * failed() and deliveredAny() report a read error and whether any byte came. start() must come
 * before any reading, and calling it again resets both flags for the new source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ios>
#include <sstream>
#include <streambuf>
#include <string>

#include "loadfile/LoadFileInput.h"

namespace {

// Cycles through 'a'..'z' so that a byte delivered at the wrong position shows as a mismatch;
// pattern(28) gives the alphabet followed by "ab".
std::string pattern(int size)
{
    std::string text;
    for (int i = 0; i < size; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

TEST(LoadFileInput, ReadsEveryByteThenEnds)
{
    // Three full blocks plus 5 bytes, so the last block is only partly filled and the end falls
    // inside it.
    const std::string text = pattern(3 * LoadFileInput::blockSize + 5);
    std::istringstream stream(text);
    LoadFileInput input;
    input.start(stream.rdbuf());
    std::string got;
    // next() returns an int so that -1 can mark the end apart from any byte value 0..255.
    for (int c; (c = input.next()) >= 0;)
        got += static_cast<char>(c);
    EXPECT_EQ(got, text);
    // Once the end is met, further calls keep returning -1.
    EXPECT_EQ(input.next(), -1);
}

// Stepping back must work at a block boundary, where the bytes read last
// lie in the block before, and after the end has been met.
TEST(LoadFileInput, SetBackAcrossABlockBoundary)
{
    constexpr int block = LoadFileInput::blockSize;
    constexpr int back = LoadFileInput::lookBehind;
    const std::string text = pattern(2 * block);
    // The stopping points are: exactly lookBehind bytes in, just before the first block boundary,
    // on it, just past it, and after the whole text.
    for (int before : {back, block - 3, block, block + 2, 2 * block}) {
        std::istringstream stream(text);
        LoadFileInput input;
        input.start(stream.rdbuf());
        std::string skipped(static_cast<std::size_t>(before), '\0');
        ASSERT_EQ(input.read(reinterpret_cast<unsigned char*>(skipped.data()), before), before);
        // With the whole text read, one more next() meets the end before stepping back, so setBack
        // has to undo from the ended state.
        if (before == 2 * block) {
            EXPECT_EQ(input.next(), -1);
        }
        input.setBack(back);
        std::string again;
        for (int i = 0; i < back; ++i)
            again += static_cast<char>(input.next());
        // The bytes read again must be the lookBehind bytes that end at position before, e.g.
        // text[before - back, before).
        EXPECT_EQ(again, text.substr(static_cast<std::size_t>(before - back), back)) << before;
    }
}

TEST(LoadFileInput, CountedRunsStopAtTheEnd)
{
    std::istringstream stream("abcdef");
    LoadFileInput input;
    input.start(stream.rdbuf());
    unsigned char out[16];
    EXPECT_EQ(input.read(out, 4), 4);
    // Only "ef" remain of the six bytes, so read returns 2 and puts them at the front of out.
    EXPECT_EQ(input.read(out, 4), 2);
    EXPECT_EQ(out[0], 'e');
    // After the end has been met, stepping back six bytes lands on the first byte again.
    input.setBack(6);
    EXPECT_EQ(input.next(), 'a');

    LoadFileInput empty;
    // A null source acts as an empty input and ends at once.
    empty.start(nullptr);
    EXPECT_EQ(empty.next(), -1);
}

// A source that hands out one block and then fails, as a file does whose
// device reports a read error part-way through.
class FailingSecondBlock : public std::streambuf {
protected:
    std::streamsize xsgetn(char* out, std::streamsize count) override
    {
        // The post-increment lets the first call through and makes every later one throw. The
        // count check below expects exactly blockSize bytes, which holds when each block is one
        // xsgetn request.
        if (blocksGiven++ > 0)
            throw std::ios_base::failure("read error");
        // The first request is filled in full with 'x'.
        std::fill(out, out + count, 'x');
        return count;
    }
    int blocksGiven = 0;
};

TEST(LoadFileInput, AReadErrorEndsTheInputAndIsTold)
{
    FailingSecondBlock source;
    LoadFileInput input;
    input.start(&source);
    int count = 0;
    while (input.next() >= 0)
        ++count;
    EXPECT_EQ(count, LoadFileInput::blockSize);
    EXPECT_TRUE(input.failed());
    EXPECT_TRUE(input.deliveredAny());
    // A failed input ends like a normal one: next() keeps giving -1.
    EXPECT_EQ(input.next(), -1);  // and stays ended

    std::istringstream stream("ab");
    // Starting on a new source clears the failure and delivery flags of the old one.
    input.start(stream.rdbuf());
    EXPECT_FALSE(input.failed());
    EXPECT_FALSE(input.deliveredAny());
    unsigned char out[4];
    EXPECT_EQ(input.read(out, 4), 2);
    // A short read at the end of the input returns what was there and does not set failed().
    EXPECT_FALSE(input.failed());  // the end is no fault
}

}  // namespace
