#include <cstring>

#include "loadfile/ByteValues.h"
#include "loadfile/MarbekFile.h"

// The binary writer assembles each piece in a small buffer; the caller sizes
// the buffer for what it appends.

void appendByte(unsigned char* buffer, int& length, unsigned char byte)
{
    buffer[length] = byte;
    length += 1;
}

void appendWord(unsigned char* buffer, int& length, int value)
{
    putWord(buffer, length, value);
    length += 2;
}

void appendString(unsigned char* buffer, int& length, const char* text)
{
    putString(buffer, length, text);
    length += static_cast<int>(std::strlen(text));
}
