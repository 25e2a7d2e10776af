// The text picture of a load's screen, "screen_<load number>.txt", written
// after each markup DATA element.
//
// The screen is 160 pixels wide, 20 bytes a row, stored from the start of the
// load's second half. The eight pixels of a byte, left to right, are its
// bits 7, 5, 3, 1, 6, 4, 2, 0 (the halves' bits are interleaved on tape).
// A set bit is '*', a clear one ' '. The picture has 102 rows of 160
// characters, each ended by a line feed.
//
// Each picture is written whole or not at all, as every output is
// (OutputFile), and an earlier picture of that name stays as it was when it
// cannot be. The pictures are a by-product of reading: one that cannot be
// written (a folder the user may not write, a full disk) is a warning line
// on the standard error stream, and the reading goes on.

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "fatal/Fatal.h"
#include "loadfile/MarbekFile.h"
#include "loadfile/OutputFile.h"

namespace {
constexpr int bytesPerRow = 20;
constexpr int pictureRows = 102;

// pixels[b]: the eight characters byte b shows, left to right.
constexpr std::array<std::array<char, 8>, 256> pixels = [] {
    constexpr unsigned char masks[8] = {0x80, 0x20, 0x08, 0x02, 0x40, 0x10, 0x04, 0x01};
    std::array<std::array<char, 8>, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            table[b][i] = (b & masks[i]) != 0 ? '*' : ' ';
    return table;
}();
}  // namespace

void MarbekFile::writeScreenText(int loadNumber, double length)
{
    // The second half starts at ceil(length / 2). The picture only reads the
    // data area: a window running past its end shows the missing bytes as
    // clear, so every picture has the same 102 rows.
    const double half = std::ceil(length / 2);
    const int start = half <= 0 ? 0 : half >= Load::dataSize ? Load::dataSize : static_cast<int>(half);

    std::string picture;
    picture.reserve(pictureRows * (bytesPerRow * 8 + 1));
    for (int row = 0; row < pictureRows; ++row) {
        for (int column = 0; column < bytesPerRow; ++column) {
            const int address = start + row * bytesPerRow + column;
            const unsigned char byte = address < Load::dataSize ? currentData[address] : 0;
            picture.append(pixels[byte].data(), pixels[byte].size());
        }
        picture += '\n';
    }

    char fileName[32];
    std::snprintf(fileName, sizeof fileName, "screen_%d.txt", loadNumber);
    OutputFile file;
    bool written = file.open(fileName);
    if (written) {
        file.out().write(picture.data(), static_cast<std::streamsize>(picture.size()));
        written = file.commit();
    }
    if (!written) {
        std::string line = refusalLine("Unable to write ", fileName, file.error());
        line.pop_back();  // its line end comes after the outcome
        line += "; no picture written\n";
        // After what the standard output holds, when both go to one place.
        std::fflush(stdout);
        std::fputs(line.c_str(), stderr);
    }
}
