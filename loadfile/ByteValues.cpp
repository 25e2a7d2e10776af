/*
 * Converts between little-endian byte runs and numbers. The readers build an exact double from the
 * bytes, low byte first, and the signed readers subtract the full range from values at or above
 * the sign bit. The writers keep the low 16 or 32 bits of an int, and the range-checked signed
 * forms end the process instead of writing a value that does not fit.
 */
#include "loadfile/ByteValues.h"

#include <cstring>

#include "fatal/Fatal.h"

double wordValue(const unsigned char* p) { return p[1] * 256.0 + p[0]; }

double signedWordValue(const unsigned char* p)
{
    double value = wordValue(p);
    // For example, bytes FF FF read as 65535, which becomes -1.
    return value >= 32768.0 ? value - 65536.0 : value;
}

double longWordValue(const unsigned char* p) { return wordValue(p + 2) * 65536.0 + wordValue(p); }

double signedLongWordValue(const unsigned char* p)
{
    double value = longWordValue(p);
    return value >= 2147483648.0 ? value - 4294967296.0 : value;
}

void toWord(int value, unsigned char out[2])
{
    // The unsigned copy makes the masks and shifts well defined for negative values, so -1 writes
    // FF FF.
    auto bits = static_cast<std::uint32_t>(value);
    out[0] = static_cast<unsigned char>(bits & 0xFF);
    out[1] = static_cast<unsigned char>((bits >> 8) & 0xFF);
}

void toLongWord(int value, unsigned char out[4])
{
    auto bits = static_cast<std::uint32_t>(value);
    toWord(static_cast<int>(bits & 0xFFFF), out);
    toWord(static_cast<int>(bits >> 16), out + 2);
}

void toSignedWord(double value, unsigned char out[2])
{
    // Written so that NaN fails the check as well.
    if (!(value >= -32768.0 && value <= 32767.0))
        fatalStop("Invalid signed word value\n");
    // The cast truncates toward zero, so -1.5 writes as -1 (FF FF).
    toWord(static_cast<int>(value), out);
}

void toSignedLongWord(double value, unsigned char out[4])
{
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        fatalStop("Invalid signed long word value\n");
    toLongWord(static_cast<int>(value), out);
}

void putWord(unsigned char* buffer, int index, int value) { toWord(value, buffer + index); }

void putLongWord(unsigned char* buffer, int index, int value) { toLongWord(value, buffer + index); }

void putString(unsigned char* buffer, int index, const char* text)
{
    // Only the characters are copied, and appendString advances its length by the same strlen
    // count.
    std::memcpy(buffer + index, text, std::strlen(text));
}
