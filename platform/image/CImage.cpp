/*
 * Holds a one-bit-per-pixel picture in memory, either filled with one value by the constructor or
 * read by Load from an uncompressed one-bit BMP file. Rows are kept top row first, each padded to
 * a multiple of four bytes, and the pixel calls address bits most significant first, as BMP stores
 * them. Load checks every header field and reads all rows before it touches width, height,
 * rowBytes or rows, so a refused file leaves the picture as it was.
 */
#include "platform/image/CImage.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

constexpr std::size_t fileHeaderSize = 14;
constexpr std::size_t infoHeaderSize = 40;  // the smallest info header we read
// Two palette entries of four bytes each.
constexpr std::size_t paletteSize = 2 * 4;

// BMP fields are little-endian: the first byte is the lowest.
std::uint32_t read16(const unsigned char* p) { return p[0] | (p[1] << 8); }

std::uint32_t read32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Bytes in one stored row: one bit a pixel, padded to four bytes.
int rowBytesFor(int width) { return (width + 31) / 32 * 4; }

}  // namespace

CImage::CImage() = default;

CImage::CImage(int width, int height, int bitsPerPixel, int fillValue)
{
    // Bad arguments leave the object as the default constructor made it.
    if (bitsPerPixel != 1 || width < 1 || width > maxSide || height < 1 || height > maxSide)
        return;
    this->width = width;
    this->height = height;
    rowBytes = rowBytesFor(width);
    // A nonzero fill sets every bit, the row padding included.
    rows.assign(static_cast<std::size_t>(rowBytes) * height, fillValue == 0 ? 0x00 : 0xFF);
}

bool CImage::Load(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0);
    // tellg gives -1 when the stream cannot report a position.
    if (end < 0)
        return false;
    const auto size = static_cast<std::uint64_t>(end);

    unsigned char head[fileHeaderSize + infoHeaderSize];
    if (size < sizeof head || !in.read(reinterpret_cast<char*>(head), sizeof head))
        return false;
    const unsigned char* info = head + fileHeaderSize;

    const std::uint64_t rowsOffset = read32(head + 10);
    const std::uint64_t infoSize = read32(info + 0);
    // Height is signed: positive means rows stored bottom-up, negative top-down; -3 gives three
    // top-down rows.
    const std::int64_t fileWidth = static_cast<std::int32_t>(read32(info + 4));
    const std::int64_t fileHeight = static_cast<std::int32_t>(read32(info + 8));
    const std::uint32_t coloursUsed = read32(info + 32);
    if (head[0] != 'B' || head[1] != 'M' || infoSize < infoHeaderSize)
        return false;
    if (read16(info + 12) != 1 || read16(info + 14) != 1 || read32(info + 16) != 0)
        return false;  // planes, bits per pixel, compression
    // 0 means the full two colours of one bit per pixel.
    if (coloursUsed != 0 && coloursUsed != 2)
        return false;
    const bool bottomUp = fileHeight > 0;
    const std::int64_t rowCount = bottomUp ? fileHeight : -fileHeight;
    if (fileWidth < 1 || fileWidth > maxSide || rowCount < 1 || rowCount > maxSide)
        return false;

    // The palette sits between the headers and the rows, and the rows must
    // all be in the file. Every value here is below 2^33: no sum overflows.
    const int newRowBytes = rowBytesFor(static_cast<int>(fileWidth));
    const std::uint64_t rowsSize = static_cast<std::uint64_t>(newRowBytes) * rowCount;
    // Width 10 and height 3 give 4-byte rows and 12 row bytes; with a 40-byte info header, the
    // rows may start no earlier than offset 62.
    if (rowsOffset < fileHeaderSize + infoSize + paletteSize || rowsOffset > size ||
        size - rowsOffset < rowsSize)
        return false;

    std::vector<std::uint8_t> fileRows(rowsSize);
    in.seekg(static_cast<std::streamoff>(rowsOffset));
    if (!in.read(reinterpret_cast<char*>(fileRows.data()), static_cast<std::streamsize>(rowsSize)))
        return false;

    // State changes only here, after every check and read has passed.
    width = static_cast<int>(fileWidth);
    height = static_cast<int>(rowCount);
    rowBytes = newRowBytes;
    if (bottomUp) {
        rows.resize(rowsSize);
        for (int y = 0; y < height; ++y) {
            // File row height-1-y becomes row y, so row 0 is always the top.
            const std::uint8_t* from = fileRows.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
            std::copy(from, from + rowBytes, rows.begin() + static_cast<std::ptrdiff_t>(y) * rowBytes);
        }
    } else {
        rows = std::move(fileRows);
    }
    fileName = name;
    return true;
}

int CImage::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 1;
    const std::uint8_t byte = rows[static_cast<std::size_t>(y) * rowBytes + x / 8];
    // x = 10 reads byte 1 of the row, bit 7 - 2 = 5.
    return (byte >> (7 - x % 8)) & 1;
}

bool CImage::SetPixel(int x, int y, int value)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    std::uint8_t& byte = rows[static_cast<std::size_t>(y) * rowBytes + x / 8];
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    // Any nonzero value sets the bit; 0 clears it.
    byte = value == 0 ? static_cast<std::uint8_t>(byte & ~bit) : static_cast<std::uint8_t>(byte | bit);
    return true;
}

void CImage::PrintInfo() const
{
    if (fileName.empty())
        std::printf("Picture: %d x %d pixels, %d bit per pixel\n", width, height, GetBits());
    else
        std::printf("Picture %s: %d x %d pixels, %d bit per pixel\n", fileName.c_str(), width, height,
                    GetBits());
}
