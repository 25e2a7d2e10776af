// The hex lines of a markup DATA element: up to 16 bytes a line, each line
// also shown in the desktop's hex view.
//
//   <HEX address=0024>01 02 03 04                                     <CHAR>....</CHAR></HEX>
//                     `- "%2.2x " per byte, "   " per missing byte -'
//
// Long runs of zero bytes are left out: at a line start, a run of more than
// 16 zeros, or one that reaches the end of the data, is skipped, and the line
// starts at the next non-zero byte (so addresses need not be multiples of
// 16). Shorter runs, and zeros inside a line, are written like other bytes.

#include "loadfile/HexLines.h"

#include "loadfile/MarbekFile.h"
#include "loadfile/WriterText.h"
#include "status/StatusHooks.h"

namespace {
constexpr int bytesPerLine = 16;
constexpr char hexDigits[] = "0123456789abcdef";
}  // namespace

int hexLineStart(const unsigned char* data, int position, int end)
{
    int zeros = 0;
    while (position + zeros < end && data[position + zeros] == 0)
        ++zeros;
    return zeros > bytesPerLine || position + zeros == end ? position + zeros : position;
}

void MarbekFile::writeHexLines(const unsigned char* data, int start, int end)
{
    int count = 0;  // bytes on the current line
    int lineStart = 0;
    int j = start;
    for (; j < end; ++j) {
        if (count == 0) {
            j = hexLineStart(data, j, end);
            if (j == end)
                break;
            pendingOutput += "\t\t\t<HEX address=";
            writertext::appendHex(pendingOutput, static_cast<unsigned int>(j), 4);
            pendingOutput += '>';
            lineStart = j;
        }
        writeHexByte(data[j]);
        if (++count == bytesPerLine) {
            appendHexLine(data, lineStart, j, bytesPerLine);
            writeCharBlock(data, j, bytesPerLine);
            count = 0;
            pendingOutput += "</HEX>\n";
        }
    }
    if (count > 0) {
        // A short last line: its hex column is filled out to full width, and
        // the view is put back at its top once the load's last line is in.
        pendingOutput.append(static_cast<size_t>(3 * (bytesPerLine - count)), ' ');
        appendHexLine(data, lineStart, j - 1, count);
        scrollHexDumpTop();
        writeCharBlock(data, j - 1, count);
        pendingOutput += "</HEX>\n";
    }
}

void MarbekFile::writeHexByte(unsigned char byte)
{
    const char text[3] = {hexDigits[byte >> 4], hexDigits[byte & 0x0F], ' '};
    pendingOutput.append(text, sizeof text);
}

// data[lastIndex - count + 1 .. lastIndex] must lie inside the caller's area.
void MarbekFile::writeCharBlock(const unsigned char* data, int lastIndex, int count)
{
    pendingOutput += "<CHAR>";
    for (int i = lastIndex - count + 1; i <= lastIndex; ++i) {
        const unsigned char byte = data[i];
        pendingOutput += (byte >= 0x20 && byte <= 0x7E) ? static_cast<char>(byte) : '.';
    }
    pendingOutput += "</CHAR>";
}
