#pragma once

// Test access to the fields of a MarbekFile that have no accessor of their
// own: the load list, the codec's tables and the state of open and close.

#include <algorithm>
#include <deque>
#include <vector>
#include <fstream>
#include <streambuf>

#include "loadfile/MarbekFile.h"

struct MarbekFileInspector {
    static std::deque<Load>& loads(MarbekFile& file) { return file.loads; }
    // Appends a load of the given format holding the bytes; its byte count is
    // the number of bytes unless one is given.
    static Load& addLoad(MarbekFile& file, int format, const std::vector<unsigned char>& bytes,
                         int byteCount = -1)
    {
        Load& load = file.loads.emplace_back();
        load.setFormat(format);
        std::copy(bytes.begin(), bytes.end(), load.data);
        load.setByteCount(byteCount < 0 ? static_cast<int>(bytes.size()) : byteCount);
        return load;
    }
    static std::ifstream& input(MarbekFile& file) { return file.input; }
    // Reads a whole load file from any stream buffer, as open "r" reads the
    // file it opened.
    static void readAll(MarbekFile& file, std::streambuf* source, const char* name)
    {
        file.readAll(source, name);
    }
    static TapeEncoder& tapeEncoder(MarbekFile& file) { return file.tapeEncoder; }
    static std::deque<TagEntry>& tagStack(MarbekFile& file) { return file.tagStack; }
    static bool openForWrite(const MarbekFile& file) { return file.openForWrite; }
    static const char* name(const MarbekFile& file) { return file.name; }
    static const char* baseName(const MarbekFile& file) { return file.baseName; }
    static int endByte(const MarbekFile& file) { return file.endByte; }
    static int loadsRead(const MarbekFile& file) { return file.loadsRead; }
    static int loadCounter(const MarbekFile& file) { return file.loadCounter; }
    static void setCounters(MarbekFile& file, int loadsRead, int loadCounter)
    {
        file.loadsRead = loadsRead;
        file.loadCounter = loadCounter;
    }
    static const char* keyword(const MarbekFile& file, int code) { return file.keywordTable[code]; }
    static const char* quoted(const MarbekFile& file, int code) { return file.quotedTable[code]; }
    static int findToken(MarbekFile& file, const char* candidate, bool inQuotes)
    {
        return file.findToken(candidate, inQuotes ? file.quotedTable : file.keywordTable);
    }
};
