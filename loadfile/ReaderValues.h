#pragma once

// How the load-file reader turns attribute values and hex tokens into
// numbers. An attribute value ends at a blank, a tab or '>' (or is written
// in double quotes), so these see one word each.
//
// The readings that return bool refuse a value that is not wholly a number
// of its kind (white space around it aside, which a hand-written file may
// carry into a value); the reader then stops with a line that names the
// value, rather than guessing what was meant.

#include <string>

// Decimal integers as the C conversions read them: leading white space, an
// optional sign and the digits that follow (0 when there are none). A value
// beyond the range of the result reads as the nearest end of the range, so a
// huge number never wraps round into a small valid one.
long longValue(const char* text);
int intValue(const char* text);

// A number as strtod reads it in the C locale (0 when there is no number):
// the decimal point is a point whatever the process's locale.
double realValue(const char* text);

// A length in seconds: a finite number, 0 or more, in the C locale's form.
// False for anything else ("abc", "-3", "1.5s", "inf").
bool secondsValue(const char* text, double* seconds);

// A count: decimal digits only, at most `largest` (a DATA length, a LINE
// number). False for anything else, a sign included.
bool countValue(const char* text, long largest, long* count);

// A hex line's address as "%4x" reads it: leading white space, then at most
// four characters: an optional sign and an optional "0x" or "0X", which count
// among them, then hex digits (either case). False when no hex digit is
// there, for a negative address, and when anything but white space follows
// the four characters ("12345" would read as 1234).
bool hexAddressValue(const char* text, int* address);

// One byte token of a hex line: one or two hex digits (either case), with
// white space around them (a tab or a line end may stand inside a token).
// False for anything else: "0102", "1ff", "-1", "0x1f".
bool hexByteValue(const char* text, unsigned char* byte);

// A load's check sum: exactly "0", or "0x" followed by one or two hex
// digits. False for anything else ("0x1ff", "1f").
bool checkSumValue(const char* text, unsigned char* sum);

// Splits a text in place the way the C library's strtok does: skips
// separators, returns the next word (NUL-terminated where its separator
// was) and moves the cursor past it; null when only separators are left.
char* nextToken(char*& cursor, const char* separators);

// The next attribute value at the cursor, as nextToken with the separators
// blank, tab and '>' takes it, except that a value opening with a double
// quote is the text up to the next double quote, quotes left out (blanks
// and tabs included); an unclosed quote is part of a bare value.
char* nextValue(char*& cursor);

// A text from the file as it may be shown in a message: every byte outside
// the printable ASCII range becomes '.', so the message stays one line.
std::string shownText(const char* text);
