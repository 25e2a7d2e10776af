#include "loadfile/Load.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "loadfile/ByteValues.h"
#include "fatal/Fatal.h"

namespace {
// ceil(count / 2), as the layouts size their halves.
int halfSize(int count) { return static_cast<int>(std::ceil(count / 2.0)); }
}  // namespace

Load::Load() : gapLength(0.0), headerLength(1.0), footerLength(0.25), highWater(0)
{
    std::memset(data, 0, sizeof data);
}

void Load::raiseHighWater(int address) { highWater = std::max(highWater, address); }

int Load::calculateCheckSum() const
{
    unsigned char sum = 0xA5;
    if (format == 1) {
        int end = std::min(byteCount, dataSize);
        for (int i = 0; i < end; ++i)
            sum = static_cast<unsigned char>(sum + data[i]);
    } else {
        // The second byte of pair j is a data byte exactly when j + k < byteCount.
        int k = halfSize(byteCount);
        int end = std::min(k, dataSize - secondHalfArea);
        for (int j = 0; j < end; ++j) {
            unsigned char x, y;
            interleaveBits(data[j], data[j + secondHalfArea], &x, &y);
            sum = static_cast<unsigned char>(sum + reverseBits(x));
            if (j + k < byteCount)
                sum = static_cast<unsigned char>(sum + reverseBits(y));
        }
    }
    return 0xFF - sum;
}

void Load::mergeHalves()
{
    if (format != 2 && format != 3)
        return;
    // k + 1 bytes: the second half and the byte after it. The copy runs
    // forward, so a second half longer than 2048 bytes overwrites the start
    // of the area it is copied from, each byte only after it was copied: the
    // merged half is whole, the copy at 4096 is not.
    int k = halfSize(byteCount);
    for (int i = 0; i <= k; ++i) {
        if (secondHalfArea + i >= dataSize || k + i >= dataSize)
            break;
        data[k + i] = data[secondHalfArea + i];
    }
}

void Load::convertFormat(int targetFormat)
{
    if (format == targetFormat)
        return;

    unsigned char tape[dataSize];  // register forms of the tape bytes
    if (format == 3 && targetFormat == 1) {
        const int count = byteCount;
        const int k = halfSize(count);
        if (count < 0 || count > dataSize)
            fatalStop("Invalid byte count " + std::to_string(count) + " for format conversion\n");
        format = 1;
        for (int i = 0; i < k; ++i)
            interleaveBits(data[i], data[i + k], &tape[2 * i], &tape[2 * i + 1]);
        byteCount = count - 1;  // the check-sum byte leaves the data
        for (int i = 0; i <= count - 2; ++i)
            data[i] = reverseBits(tape[i]);
        checkSum = static_cast<unsigned char>(calculateCheckSum());
        return;
    }
    if (format == 1 && targetFormat == 3) {
        const int count = byteCount;
        // The conversion adds the check-sum byte and the filler.
        if (count < 0 || count > dataSize - 2)
            fatalStop("Invalid byte count " + std::to_string(count) + " for format conversion\n");
        format = 3;
        for (int i = 0; i < count; ++i)
            tape[i] = reverseBits(data[i]);
        tape[count] = reverseBits(checkSum);
        tape[count + 1] = 0xFF;
        byteCount = count + 1;
        const int k = halfSize(count + 1);
        for (int i = 0; i < k; ++i)
            interleaveBits(tape[2 * i], tape[2 * i + 1], &data[i], &data[i + k]);
        checkSum = static_cast<unsigned char>(calculateCheckSum());
        return;
    }
    fatalStop("Invalid format conversion from " + std::to_string(format) + " to " +
              std::to_string(targetFormat));
}

void Load::printSummary() const
{
    std::printf("Load Number         = %d\n", loadNumber);
    std::printf("Header Length       = %f\n", headerLength);
    std::printf("Data Byte Count     = %d\n", byteCount);
    std::printf("Footer Length       = %f\n", footerLength);
    std::printf("Gap Length          = %f\n", gapLength);
    std::printf("Read Checksum       = %x\n", checkSum);
    std::printf("Calculated Checksum = %x\n", calculateCheckSum());
}

void Load::hexDump() const
{
    // One buffered write per line rather than one stream call per byte.
    char line[4 + 3 + 16 * 3 + 2];
    for (int address = 0; address < dataSize; address += 16) {
        int length = std::snprintf(line, sizeof line, "%4.4x - ", address);
        for (int i = 0; i < 16; ++i)
            length += std::snprintf(line + length, sizeof line - length, "%2.2x ", data[address + i]);
        line[length++] = '\n';
        std::fwrite(line, 1, length, stdout);
    }
}
