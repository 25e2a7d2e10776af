/*
 * Builds one-bit BMP files in memory, writes them into a scratch folder and loads them with
 * CImage. The loaded picture is compared pixel by pixel with ASCII art. Other tests spoil single
 * header fields and expect Load to fail while the image keeps the picture it held before. The rest
 * check built pictures, out-of-range pixel access and the text PrintInfo writes. bitmapFile
 * produces every file these tests load, and expectPicture is the shared comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/CImage.h"
#include "tests/support/TestFiles.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes low byte first, the order of BMP header fields; put32 is two put16 calls.
void put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A one-bit bitmap file of the picture drawn in `art` ('#' index 0, '.'
// index 1, top row first), stored bottom-up or top-down, with an info
// header of `infoSize` bytes. Padding bits and bytes are set to 1 so that a
// reader that strays into them shows it.
Bytes bitmapFile(const std::vector<std::string>& art, bool bottomUp, std::uint32_t infoSize = 40)
{
    const int width = static_cast<int>(art[0].size());
    const int height = static_cast<int>(art.size());
    // Rows are rounded up to whole 32-bit words. With 10 pixels, (10 + 31) / 32 * 4 gives 4 bytes;
    // with 33 pixels it gives 8.
    const int rowBytes = (width + 31) / 32 * 4;
    // The pixel rows follow the 14-byte file header, the info header and a two-entry palette of 4
    // bytes per entry.
    const std::size_t rowsOffset = 14 + infoSize + 8;
    Bytes b(rowsOffset + static_cast<std::size_t>(rowBytes) * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, static_cast<std::uint32_t>(rowsOffset));
    put32(b, 14, infoSize);
    put32(b, 18, static_cast<std::uint32_t>(width));
    // The standard BMP fields used here are file size, row offset, info size, width, height,
    // planes, bits per pixel and colours used. A negative height marks top-down rows; compression
    // at offset 30 stays zero.
    put32(b, 22, static_cast<std::uint32_t>(bottomUp ? height : -height));
    put16(b, 26, 1);
    put16(b, 28, 1);
    put32(b, 46, 2);
    // Palette entry 0 stays all zero, which is black; entry 1 is white.
    put32(b, 14 + infoSize + 4, 0x00FFFFFF);  // palette: black, white
    for (int y = 0; y < height; ++y) {
        // A bottom-up file stores the picture's top row last.
        const int fileRow = bottomUp ? height - 1 - y : y;
        unsigned char* row = &b[rowsOffset + static_cast<std::size_t>(fileRow) * rowBytes];
        std::fill(row, row + rowBytes, 0xFF);
        for (int x = 0; x < width; ++x)
            if (art[y][x] == '#')
                row[x / 8] &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
    }
    return b;
}

void expectPicture(const CImage& image, const std::vector<std::string>& art)
{
    // Asserting the size first keeps the pixel loop from indexing past the art.
    ASSERT_EQ(image.GetWidth(), static_cast<int>(art[0].size()));
    ASSERT_EQ(image.GetHeight(), static_cast<int>(art.size()));
    EXPECT_EQ(image.GetBits(), 1);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            EXPECT_EQ(image.GetPixel(x, y), art[y][x] == '#' ? 0 : 1) << "pixel " << x << "," << y;
}

// Ten pixels a row: two bytes of pixels, padded to four.
const std::vector<std::string> smallArt = {
    "#........#",
    ".#.#.#.#..",
    "##########",
};

}  // namespace

TEST(CImage, LoadsBottomUpAndTopDownRows)
{
    ScratchFolder scratch;
    for (bool bottomUp : {true, false}) {
        writeFile("small.bmp", bitmapFile(smallArt, bottomUp));
        CImage image;
        // Both row orders must give the same picture.
        ASSERT_TRUE(image.Load("small.bmp")) << "bottomUp " << bottomUp;
        expectPicture(image, smallArt);
    }
}

TEST(CImage, LoadsALargerInfoHeaderAndAWideRow)
{
    ScratchFolder scratch;
    // 33 pixels need two 32-bit words a row; the last pixel is in the second.
    std::vector<std::string> art = {std::string(32, '.') + "#", "#" + std::string(32, '.')};
    // With a 124-byte info header, the palette and rows move further into the file, so the loader
    // must honour the stored header size.
    writeFile("wide.bmp", bitmapFile(art, true, 124));
    CImage image;
    ASSERT_TRUE(image.Load("wide.bmp"));
    expectPicture(image, art);
}

TEST(CImage, RefusesWhatItCannotLoadAndKeepsItsPicture)
{
    ScratchFolder scratch;
    const Bytes good = bitmapFile(smallArt, true);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    };
    // Each case spoils one field or the length of an otherwise good file. The list includes sizes
    // far beyond the file, offsets that point into the headers, and a file cut one byte short.
    const std::vector<Case> cases = {
        {"not a bitmap", [](Bytes& b) { b[0] = 'X'; }},
        {"core header", [](Bytes& b) { put32(b, 14, 12); }},
        {"eight bits a pixel", [](Bytes& b) { put16(b, 28, 8); }},
        {"24 bits a pixel", [](Bytes& b) { put16(b, 28, 24); }},
        {"two planes", [](Bytes& b) { put16(b, 26, 2); }},
        {"run-length compressed", [](Bytes& b) { put32(b, 30, 1); }},
        {"three colours", [](Bytes& b) { put32(b, 46, 3); }},
        {"width 0", [](Bytes& b) { put32(b, 18, 0); }},
        {"negative width", [](Bytes& b) { put32(b, 18, 0xFFFFFFF6); }},
        {"height 0", [](Bytes& b) { put32(b, 22, 0); }},
        {"absurd width", [](Bytes& b) { put32(b, 18, 100000); }},
        {"absurd height", [](Bytes& b) { put32(b, 22, 0x7FFFFFFF); }},
        {"most negative height", [](Bytes& b) { put32(b, 22, 0x80000000); }},
        {"rows beyond the end", [](Bytes& b) { put32(b, 10, 0xFFFFFFF0); }},
        {"rows over the headers", [](Bytes& b) { put32(b, 10, 20); }},
        {"info header beyond the file", [](Bytes& b) { put32(b, 14, 0xFFFFFFFF); }},
        {"last row cut short", [](Bytes& b) { b.pop_back(); }},
        {"headers cut short", [](Bytes& b) { b.resize(40); }},
        {"empty file", [](Bytes& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        c.spoil(bad);
        writeFile("bad.bmp", bad);
        // The image starts 4 by 1 and black. A refused load must leave that width and the 0 pixel
        // at (3, 0) unchanged.
        CImage image(4, 1, 1, 0);
        EXPECT_FALSE(image.Load("bad.bmp")) << c.what;
        EXPECT_EQ(image.GetWidth(), 4) << c.what;
        EXPECT_EQ(image.GetPixel(3, 0), 0) << c.what;
    }
    CImage image;
    // Loading a file that does not exist also fails, and a default image stays 0 wide.
    EXPECT_FALSE(image.Load("missing.bmp"));
    EXPECT_EQ(image.GetWidth(), 0);
}

TEST(CImage, BuiltPicturesAndPixelsOutside)
{
    // The last argument fills every pixel.
    CImage screen(160, 90, 1, 1);
    ASSERT_EQ(screen.GetWidth(), 160);
    ASSERT_EQ(screen.GetHeight(), 90);
    EXPECT_EQ(screen.GetPixel(0, 0), 1);
    EXPECT_EQ(screen.GetPixel(159, 89), 1);
    EXPECT_TRUE(screen.SetPixel(159, 89, 0));
    EXPECT_EQ(screen.GetPixel(159, 89), 0);
    EXPECT_EQ(screen.GetPixel(158, 89), 1);
    // A value of 7 is stored and read back as 1.
    EXPECT_TRUE(screen.SetPixel(159, 89, 7));
    EXPECT_EQ(screen.GetPixel(159, 89), 1);

    CImage black(9, 2, 1, 0);
    // Outside the picture, GetPixel gives 1 and SetPixel refuses; the 1 << 30 case checks far-off
    // coordinates.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {9, 0}, {0, 2}, {1 << 30, 1 << 30}}) {
        EXPECT_EQ(black.GetPixel(x, y), 1) << x << "," << y;
        EXPECT_FALSE(black.SetPixel(x, y, 0)) << x << "," << y;
    }
    EXPECT_EQ(black.GetPixel(8, 1), 0);

    CImage empty;
    EXPECT_EQ(empty.GetPixel(0, 0), 1);
    EXPECT_FALSE(empty.SetPixel(0, 0, 0));
    CImage eightBit(10, 10, 8, 0);
    // Asking for 8 bits a pixel gives an empty picture.
    EXPECT_EQ(eightBit.GetWidth(), 0);
    EXPECT_EQ(eightBit.GetPixel(0, 0), 1);
}

TEST(CImage, PrintsADescription)
{
    ScratchFolder scratch;
    writeFile("small.bmp", bitmapFile(smallArt, true));
    CImage image;
    ASSERT_TRUE(image.Load("small.bmp"));
    testing::internal::CaptureStdout();
    // Only a loaded picture names its file in the description.
    image.PrintInfo();
    CImage(160, 90, 1, 1).PrintInfo();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Picture small.bmp: 10 x 3 pixels, 1 bit per pixel\n"
              "Picture: 160 x 90 pixels, 1 bit per pixel\n");
}
