#pragma once

// A one-bit picture: the machine's 160 x 90 screen as the tape writer takes it
// from a bitmap file and as the decoder draws it.
//
// Pixels hold palette indexes, 0 or 1; in the pictures this system makes,
// index 0 is black and index 1 white. Rows are kept top row first, packed
// eight pixels to a byte with the leftmost pixel in bit 7, each row padded to
// a multiple of four bytes, as a bitmap file stores them.
//
// The only file format is the uncompressed one-bit Windows bitmap:
//
//   offset  size  field (little-endian)
//        0     2  "BM"
//        2     4  file size (not trusted: the real size is measured)
//       10     4  offset of the pixel rows from the start of the file
//       14     4  info header size, 40 or more (later versions add fields)
//       18     4  width in pixels, > 0
//       22     4  height in pixels; > 0 bottom row first, < 0 top row first
//       26     2  planes, 1
//       28     2  bits per pixel, 1
//       30     4  compression, 0 (none)
//       46     4  colours used, 0 or 2 (0 means 2)
//   14+size  4*2  palette: blue, green, red, reserved for index 0 and 1
//   offset        rows of ((width + 31) / 32) * 4 bytes each

#include <cstdint>
#include <string>
#include <vector>

class CImage {
public:
    // Sides beyond this are refused: no screen picture comes near it, and it
    // keeps a loaded picture below 32 MiB whatever a header claims.
    static constexpr int maxSide = 16384;

    // An empty picture (0 x 0) that Load fills.
    CImage();
    // A picture of width x height pixels, all of fillValue (0, or 1 for any
    // other value). Only one bit per pixel is supported: another depth, or a
    // side outside 1 .. maxSide, gives an empty picture.
    CImage(int width, int height, int bitsPerPixel, int fillValue);

    // Reads a one-bit bitmap file. False, with the picture left as it was,
    // for a file that cannot be opened, is not such a bitmap (another depth,
    // compressed, a bad header), claims absurd sides, or ends before its rows.
    bool Load(const char* fileName);

    // The palette index of pixel (x, y), 0 or 1, with (0, 0) the top left.
    // Outside the picture (and in an empty one) the answer is 1, the white
    // of an untouched screen, so nothing outside sets a bit.
    int GetPixel(int x, int y) const;
    // Sets pixel (x, y) to value (0, or 1 for any other value). False, and
    // nothing changed, outside the picture.
    bool SetPixel(int x, int y, int value);

    // One line on the standard output: the file name (when loaded from a
    // file), width, height and bits per pixel.
    void PrintInfo() const;

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetBits() const { return width > 0 ? 1 : 0; }

private:
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    std::vector<std::uint8_t> rows;  // top row first, rowBytes a row
    std::string fileName;
};
