#include "loadfile/ReaderValues.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <locale.h>  // newlocale
#include <stdlib.h>  // strtod_l

namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool hasHexPrefix(const char* text)
{
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigit(text[2]) >= 0;
}

const char* skipSpace(const char* text)
{
    while (isSpace(*text))
        ++text;
    return text;
}

// Whether nothing but white space is left.
bool onlySpaceFrom(const char* text) { return *skipSpace(text) == '\0'; }
}  // namespace

long longValue(const char* text)
{
    // strtol saturates at the range of long instead of overflowing.
    return std::strtol(text, nullptr, 10);
}

int intValue(const char* text)
{
    const long value = longValue(text);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

namespace {
// The C locale's reading, whatever locale the process has taken: a desktop
// program runs in the user's, where strtod would stop at the decimal point
// of "2.500000". `end` gets where the number ends.
double cNumber(const char* text, char** end)
{
    static const locale_t cNumbers = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (cNumbers == static_cast<locale_t>(0))
        return std::strtod(text, end);
    return strtod_l(text, end, cNumbers);
}
}  // namespace

double realValue(const char* text) { return cNumber(text, nullptr); }

bool secondsValue(const char* text, double* seconds)
{
    char* end = nullptr;
    const double value = cNumber(text, &end);
    if (end == text || !onlySpaceFrom(end) || !std::isfinite(value) || value < 0)
        return false;
    *seconds = value + 0.0;  // -0 is 0
    return true;
}

bool countValue(const char* text, long largest, long* count)
{
    text = skipSpace(text);
    long value = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
        value = value * 10 + (*text - '0');
        if (value > largest)
            return false;
    }
    if (digits == 0 || !onlySpaceFrom(text))
        return false;
    *count = value;
    return true;
}

bool hexAddressValue(const char* text, int* address)
{
    // As the C conversion "%4x" reads it: white space first, then at most
    // four characters: a sign, a "0x" and the hex digits.
    text = skipSpace(text);
    constexpr int width = 4;
    int used = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        used = 1;
    }
    if (hasHexPrefix(text + used))
        used += 2;
    int value = 0;
    int digits = 0;
    for (; used < width; ++used) {
        const int digit = hexDigit(text[used]);
        if (digit < 0)
            break;
        value = value * 16 + digit;
        ++digits;
    }
    // A negative address lies before every load's data area.
    if (digits == 0 || (negative && value != 0) || !onlySpaceFrom(text + used))
        return false;
    *address = value;
    return true;
}

namespace {
// One or two hex digits at `text`, then only white space.
bool oneOrTwoHexDigits(const char* text, unsigned char* byte)
{
    const int high = hexDigit(text[0]);
    if (high < 0)
        return false;
    const int low = hexDigit(text[1]);
    if (!onlySpaceFrom(low < 0 ? text + 1 : text + 2))
        return false;
    *byte = static_cast<unsigned char>(low < 0 ? high : high * 16 + low);
    return true;
}
}  // namespace

bool hexByteValue(const char* text, unsigned char* byte)
{
    return oneOrTwoHexDigits(skipSpace(text), byte);
}

bool checkSumValue(const char* text, unsigned char* sum)
{
    if (text[0] == '0' && onlySpaceFrom(text + 1)) {
        *sum = 0;
        return true;
    }
    return text[0] == '0' && text[1] == 'x' && oneOrTwoHexDigits(text + 2, sum);
}

char* nextToken(char*& cursor, const char* separators)
{
    cursor += std::strspn(cursor, separators);
    if (*cursor == '\0')
        return nullptr;
    char* token = cursor;
    cursor += std::strcspn(cursor, separators);
    if (*cursor != '\0')
        *cursor++ = '\0';
    return token;
}

char* nextValue(char*& cursor)
{
    static const char separators[] = " \t>";
    cursor += std::strspn(cursor, separators);
    if (*cursor == '"') {
        if (char* closing = std::strchr(cursor + 1, '"')) {
            char* value = cursor + 1;
            *closing = '\0';
            cursor = closing + 1;
            // As a bare value's end does, one separator after the quote
            // ends it, so a tab there does not join the next name.
            if (*cursor != '\0' && std::strchr(separators, *cursor) != nullptr)
                ++cursor;
            return value;
        }
    }
    return nextToken(cursor, separators);
}

std::string shownText(const char* text)
{
    std::string shown;
    for (; *text != '\0'; ++text)
        shown += (*text >= 0x20 && *text <= 0x7E) ? *text : '.';
    return shown;
}
