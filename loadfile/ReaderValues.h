#pragma once

// How the load-file reader turns attribute values and hex tokens into
// numbers. Attribute values are never quoted and end at a blank, a tab or
// '>', so these see one bare word each.
//
// The readings that return bool refuse a value that holds no number at all;
// the reader then stops with a line that names the value.

#include <string>

// Decimal integers as the C conversions read them: leading white space, an
// optional sign and the digits that follow (0 when there are none). A value
// beyond the range of the result reads as the nearest end of the range, so a
// huge number never wraps round into a small valid one.
long longValue(const char* text);
int intValue(const char* text);

// A length in seconds, as strtod reads it in the C locale (0 when there is
// no number): the decimal point is a point whatever the process's locale.
double realValue(const char* text);

// A hex line's address as "%4x" reads it: leading white space, then at most
// four characters: an optional sign and an optional "0x" or "0X", which count
// among them, then hex digits (either case); anything after them is ignored.
// False when no hex digit is there, and for a negative address.
bool hexAddressValue(const char* text, int* address);

// One byte token of a hex line: white space (a tab or a line end may stand
// inside a token), an optional sign, an optional "0x", then hex digits of
// any length. The byte is the low 8 bits of the number (two's complement for
// a minus sign). False when no hex digit is there.
bool hexByteValue(const char* text, unsigned char* byte);

// A load's check sum: exactly "0", or "0x" followed by a hex digit, of which
// the first two count (a third is ignored). False for anything else.
bool checkSumValue(const char* text, unsigned char* sum);

// Splits a text in place the way the C library's strtok does: skips
// separators, returns the next word (NUL-terminated where its separator
// was) and moves the cursor past it; null when only separators are left.
char* nextToken(char*& cursor, const char* separators);

// A text from the file as it may be shown in a message: every byte outside
// the printable ASCII range becomes '.', so the message stays one line.
std::string shownText(const char* text);
