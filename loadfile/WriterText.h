#pragma once

// Number texts of the markup load file, appended to the text of the element
// being written. They follow the C conversions the format is defined by
// ("%d", "%4d", "%f", "%0.0f", "%2.2x", "%4.4x") byte for byte, but never
// depend on the process's locale: a desktop program that switches to the
// user's locale must still write "1.000000", not "1,000000".

#include <charconv>
#include <string>

namespace writertext {

// "%d", or "%4d" with width 4: right-aligned in `width` characters with
// leading blanks; wider numbers take more characters.
inline void appendDecimal(std::string& out, long long value, int width = 0)
{
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    int length = static_cast<int>(result.ptr - digits);
    if (length < width)
        out.append(static_cast<size_t>(width - length), ' ');
    out.append(digits, static_cast<size_t>(length));
}

// "%f" (6 decimals) and "%0.0f" (none): fixed point, no exponent.
inline void appendFixed(std::string& out, double value, int decimals)
{
    // A double in fixed notation has at most 309 digits before the point.
    char digits[400];
    auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    out.append(digits, static_cast<size_t>(result.ptr - digits));
}

// "%2.2x" and "%4.4x": at least `digits` lower-case hex digits, leading zeros.
inline void appendHex(std::string& out, unsigned int value, int digits)
{
    char text[16];
    auto result = std::to_chars(text, text + sizeof text, value, 16);
    int length = static_cast<int>(result.ptr - text);
    if (length < digits)
        out.append(static_cast<size_t>(digits - length), '0');
    out.append(text, static_cast<size_t>(length));
}

}  // namespace writertext
