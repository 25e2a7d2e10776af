#pragma once

// Everything a decoding gave, as one text that two decodings can be compared
// by: each load's number, format, byte count, check sums, its three lengths
// to the last bit and its whole data area.

#include <cstdio>
#include <string>

#include "loadfile/MarbekFile.h"

inline std::string decodedText(MarbekFile& file)
{
    std::string text;
    for (int i = 0; i < file.getLoadCount(); ++i) {
        const Load& load = *file.getLoad(i);
        char line[200];
        std::snprintf(line, sizeof line,
                      "load %d format %d bytes %d sums %02x %02x lengths %.17g %.17g %.17g data ",
                      load.getLoadNumber(), load.getFormat(), load.getByteCount(),
                      load.getCheckSum(), load.getReadCheckSum(), load.getHeaderLength(),
                      load.getFooterLength(), load.getGapLength());
        text += line;
        for (unsigned char value : load.data) {
            text += "0123456789abcdef"[value >> 4];
            text += "0123456789abcdef"[value & 0xF];
        }
        text += "\n";
    }
    return text;
}
