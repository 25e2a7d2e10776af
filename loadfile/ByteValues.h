#pragma once

// Little-endian values in byte buffers, and the two bit shuffles of the tape.
//
// Multi-byte values are stored least significant byte first; signed values
// are two's complement. The readers return a double holding an exact integer.
// None of the writers checks the size of its buffer: the caller must provide
// room for the 2 or 4 bytes (or the text) written.

#include <array>
#include <cstdint>

double wordValue(const unsigned char* p);            // 0 .. 65535
double signedWordValue(const unsigned char* p);      // -32768 .. 32767
double longWordValue(const unsigned char* p);        // 0 .. 4294967295
double signedLongWordValue(const unsigned char* p);  // -2147483648 .. 2147483647

void toWord(int value, unsigned char out[2]);      // low 16 bits
void toLongWord(int value, unsigned char out[4]);  // all 32 bits
// Range-checked forms: a value outside the signed range (checked before the
// value is truncated toward zero) ends the process with status 1.
void toSignedWord(double value, unsigned char out[2]);
void toSignedLongWord(double value, unsigned char out[4]);

void putWord(unsigned char* buffer, int index, int value);
void putLongWord(unsigned char* buffer, int index, int value);
// Copies the text without its terminating NUL to buffer[index ...].
void putString(unsigned char* buffer, int index, const char* text);

namespace detail {
// reverseTable[b]: bit i of b moved to bit 7 - i.
inline constexpr std::array<unsigned char, 256> reverseTable = [] {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        int r = 0;
        for (int i = 0; i < 8; ++i)
            r = (r << 1) | ((b >> i) & 1);
        table[b] = static_cast<unsigned char>(r);
    }
    return table;
}();

// oddBits[b]: bits 1, 3, 5, 7 of b moved to bits 7, 5, 3, 1;
// evenBits[b]: bits 0, 2, 4, 6 of b moved to bits 7, 5, 3, 1.
inline constexpr std::array<unsigned char, 256> oddBits = [] {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<unsigned char>(((b >> 1) & 1) << 7 | ((b >> 3) & 1) << 5 |
                                              ((b >> 5) & 1) << 3 | ((b >> 7) & 1) << 1);
    return table;
}();
inline constexpr std::array<unsigned char, 256> evenBits = [] {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<unsigned char>((b & 1) << 7 | ((b >> 2) & 1) << 5 |
                                              ((b >> 4) & 1) << 3 | ((b >> 6) & 1) << 1);
    return table;
}();
}  // namespace detail

// The tape sends a byte lowest bit first; its register form, with the first
// bit sent in bit 7, is reverseBits of it (0x01 -> 0x80, 0xA5 -> 0xA5).
inline unsigned char reverseBits(unsigned char b) { return detail::reverseTable[b]; }

// Takes the bits of a and b alternately (bit 7 is the most significant):
//
//        bit:  7   6   5   4   3   2   1   0
//          x:  a1  b1  a3  b3  a5  b5  a7  b7
//          y:  a0  b0  a2  b2  a4  b4  a6  b6
//
// The mapping is its own inverse, so it turns a pair of an interleaved load's
// halves into the register forms of a tape pair and back again.
inline void interleaveBits(unsigned char a, unsigned char b, unsigned char* x, unsigned char* y)
{
    *x = static_cast<unsigned char>(detail::oddBits[a] | detail::oddBits[b] >> 1);
    *y = static_cast<unsigned char>(detail::evenBits[a] | detail::evenBits[b] >> 1);
}
