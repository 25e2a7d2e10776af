#pragma once

#include "tests/support/DeathText.h"

// Reading load files in tests: the bytes go to a file in the current folder
// (a ScratchFolder: the reader writes its screen pictures there too) and a
// fresh MarbekFile opens it for reading.

#include <memory>
#include <string>
#include <vector>

#include "loadfile/MarbekFile.h"
#include "tests/support/TestFiles.h"

// Reads the bytes as a load file into `file`, which keeps its settings.
inline void readLoadFile(MarbekFile& file, const std::string& bytes, int verbosity = 0)
{
    writeFile("input.tvx", bytes);
    std::vector<char> name{'i', 'n', 'p', 'u', 't', '.', 't', 'v', 'x', '\0'};
    file.open(name.data(), "r", verbosity);
}

// A fresh object (kept off the stack: it is large) that has read the bytes.
inline std::unique_ptr<MarbekFile> readNewFile(const std::string& bytes, bool readEndByte = false)
{
    auto file = std::make_unique<MarbekFile>();
    file->setReadEndByte(readEndByte);
    readLoadFile(*file, bytes);
    return file;
}

// A markup file whose root holds the given elements.
inline std::string markupFile(const std::string& body)
{
    return "<TAVRO format=2 loadCount=1 fileLength=100>\n" + body + "</TAVRO>";
}

// Raw bytes as a string, for the values of binary files.
inline std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        text += static_cast<char>(value);
    return text;
}

