// Decoding a recording of a tape into loads.
//
// One load as the decoder meets it (the reader stands after the sync when a
// load begins):
//
//   leader 1s | 0 A5 1 | 0 b0 1 0 b1 1 ... 0 checksum 1 | 1 | footer 1s | gap
//                      |<------- framed bytes ------->|  ^ end marker
//
// Every framed byte is a start bit 0, eight bits and a stop bit 1; the bit
// after a stop bit is 0 when the byte was data (that 0 opens the next byte)
// and 1 when it was the check sum. Bytes come in pairs, stored by the load's
// format: format 1 keeps the values in tape order; formats 2 and 3 split each
// pair into a byte of either half, the second half kept at 4096 until the
// load's bytes are read.
//
// A footer that runs straight into the next load's sync leaves no gap: the
// time from the end marker to the end of that sync is split evenly between
// the footer and the next header. Otherwise a gap search finds where the next
// leader tone begins, and the sync search the next sync.
//
// The header timer counts a load's header from where the previous load's gap
// search ended (the first load's from the first sample); the gap timer marks
// the end of the footer.

#include <cstdio>
#include <string>

#include "loadfile/ByteValues.h"
#include "loadfile/Error.h"
#include "fatal/Fatal.h"
#include "loadfile/MarbekFile.h"
#include "platform/image/CImage.h"
#include "status/StatusHooks.h"
#include "tape/BitReader.h"
#include "tape/WavTimer.h"

namespace {

constexpr unsigned char syncByte = 0xA5;
constexpr int screenWidth = 160;
constexpr int screenHeight = 90;
constexpr int screenPairs = 1800;  // 20 bytes a row, 90 rows
// The eight pixels of a screen byte, left to right.
constexpr unsigned char pixelMasks[8] = {0x80, 0x20, 0x08, 0x02, 0x40, 0x10, 0x04, 0x01};
constexpr char blockCharacter = static_cast<char>(0xDB);

// Ten reads in a row with eight 1 bits in the register: a steady tone.
constexpr int steadyToneReads = 10;

// Data bytes a load of the given format can hold in the 8192-byte area.
// Format 3 keeps the check sum among its bytes, so one fewer.
int dataCapacity(int format) { return format == 3 ? Load::dataSize - 1 : Load::dataSize; }

[[noreturn]] void refuseLongLoad(const Load& load)
{
    fatalStop("Load " + std::to_string(load.getLoadNumber()) + " is longer than the " +
              std::to_string(Load::dataSize) + "-byte data area\n");
}

// Finds the end of the stretch between a footer and the next leader tone and
// measures it. The header timer is left at the start of the next leader.
void searchGap(BitReader& reader, int minHalfCycle, Load& load, WavTimer& headerTimer,
               WavTimer& gapTimer)
{
    headerTimer.markHere();
    gapTimer.markHere();
    try {
        // The register is not cleared: each read looks at the last eight bits.
        for (int reads = 0; reads < steadyToneReads;) {
            if (reader.readBits(1) == 0xFF) {
                ++reads;
            } else {
                headerTimer.markHere();
                reads = 0;
            }
        }
    } catch (const Error::badWavLength&) {
        // Silence: pass over it to the first crossing of the next tone. The
        // first samples are skipped whatever they show, since the last sample
        // read lies beyond the silence.
        const int limit = minHalfCycle != 0 ? minHalfCycle : reader.zeroBitLength / 3;
        try {
            reader.skipToCrossing(limit);
        } catch (const Error::endOfFile&) {
            return;  // the recording ends in the silence: no gap measured
        }
        headerTimer.markHere();
    } catch (const Error::endOfFile&) {
        // the recording ends: the gap is what was found so far
    }
    load.setGapLength(gapTimer.currentTime() - headerTimer.currentTime());
}

// A load given format 3 keeps its check sum as its last counted byte, with
// the filler 0xFF behind it when the number of tape bytes is odd. The check
// sum (register form) is stored unless it already came as a pair's second
// byte; `pending` is a data byte whose pair never got its second byte.
void completeFormatThree(MarbekFile& file, Load& load, int count, bool checkSumStored,
                         bool dataBytePending, unsigned char pending, unsigned char checkSum)
{
    if (!checkSumStored) {
        unsigned char secondHalfByte = 0;
        if (dataBytePending)
            file.storeBytePair(load, pending, checkSum, count / 2, secondHalfByte);
        else
            file.storeBytePair(load, checkSum, 0xFF, count / 2, secondHalfByte);
    }
    load.setByteCount(count + 1);
}

}  // namespace

int MarbekFile::decode(const char* recordingName)
{
    BitReader reader;
    loads.clear();
    reader.open(recordingName, minHalfCycle, verbosity);

    WavTimer headerTimer(reader.wav);
    headerTimer.setMark(WavFile::headerSize + 1);  // the first load's header runs from byte 44

    unsigned char gapFlag = 1;
    double sharedToneLength = 0;
    try {
        for (int loadNumber = 1;; ++loadNumber) {
            showLoadNumber(loadNumber);
            decodeLoad(reader, loadNumber, gapFlag, sharedToneLength, headerTimer);
        }
    } catch (const Error::conversionComplete&) {
        // The reading has passed the last sample: the progress ends at the
        // recording's full length, whatever followed the last load.
        updateProgress(wavTimer.currentTime(), reader.wav.duration);
        return 0;
    } catch (const Error::badStopBit&) {
        std::fputs("Bad stop bit\n", stderr);
        return 1;
    }
}

int MarbekFile::decodeLoad(BitReader& reader, int loadNumber, unsigned char& gapFlag,
                           double& sharedToneLength, WavTimer& headerTimer)
{
    CImage picture(screenWidth, screenHeight, 1, 1);
    int column = 0;
    int row = 0;
    WavTimer gapTimer(reader.wav);

    loads.emplace_back();
    Load& load = loads.back();
    load.setHeaderLength(gapFlag == 0 ? sharedToneLength : headerTimer.currentTime());
    load.setLoadNumber(loadNumber);
    load.setCheckSum(syncByte);
    chooseLoadFormat(load);

    // The two tape bytes of the pair being read, in register form.
    unsigned char pair[2] = {0, 0};
    int half = 0;
    int count = 0;
    bool checkSumRead = false;
    try {
        while (!checkSumRead) {
            unsigned char byte = 0;
            checkSumRead = decodeByte(reader, load, count, byte);
            pair[half] = byte;
            if (half == 1) {
                // count is 2k + 2, or 2k + 1 when the second byte was the check sum
                const int pairIndex = (count + 1) / 2 - 1;
                unsigned char secondHalfByte = 0;
                storeBytePair(load, pair[0], pair[1], pairIndex, secondHalfByte);
                renderScreenByte(loadNumber, pairIndex, secondHalfByte, column, row, picture);
            }
            half ^= 1;
            showCalculatedChecksum(0xFF - load.getCheckSum());
            showByteCount(count);
        }
    } catch (const Error::loadComplete&) {
        // the bytes ended early: the load keeps what was read
    }

    showReadChecksum(load.getReadCheckSum());
    load.setCheckSum(static_cast<unsigned char>(0xFF - load.getCheckSum()));
    load.setByteCount(count);
    if (load.getFormat() == 3) {
        // A check sum read as the first byte of a pair is not stored yet; a
        // load that ended early has none, so its computed one stands in.
        const bool checkSumStored = checkSumRead && half == 0;
        const unsigned char checkSum =
            checkSumRead ? pair[0] : reverseBits(load.getCheckSum());
        completeFormatThree(*this, load, count, checkSumStored, !checkSumRead && half == 1, pair[0],
                            checkSum);
    }
    load.mergeHalves();

    double footerLength = readFooter(reader, gapFlag);
    if (gapFlag == 0) {
        // The footer ran into the next load's leader and sync: one tone,
        // shared evenly between this footer and the next header.
        footerLength /= 2;
        sharedToneLength = footerLength;
    }
    load.setFooterLength(footerLength);
    // The reading's place in the recording and the recording's length, as
    // the block loads report them.
    updateProgress(wavTimer.currentTime(), reader.wav.duration);

    if (gapFlag == 1) {
        searchGap(reader, minHalfCycle, load, headerTimer, gapTimer);
        try {
            reader.synchronize();
        } catch (const Error::endOfFile&) {
            throw Error::conversionComplete();
        }
    }
    return 0;
}

bool MarbekFile::decodeByte(BitReader& reader, Load& load, int& dataByteCount,
                            unsigned char& byte)
{
    byte = 0;
    try {
        // Every later byte's start bit was read as the bit after the byte
        // before it.
        if (dataByteCount == 0 && reader.readBit() == 1)
            throw Error::loadComplete();
        byte = reader.readByte();
        if (reader.readBit() == 0)
            throw Error::badStopBit();
        if (reader.readBit() == 1) {
            // The end marker: this byte was the check sum.
            load.setReadCheckSum(reverseBits(byte));
            load.setCheckSumRead(true);
            return true;
        }
    } catch (const Error::endOfFile&) {
        throw Error::loadComplete();
    } catch (const Error::badWavLength&) {
        throw Error::loadComplete();
    }
    if (dataByteCount >= dataCapacity(load.getFormat()))
        refuseLongLoad(load);
    load.setCheckSum(static_cast<unsigned char>(load.getCheckSum() + reverseBits(byte)));
    ++dataByteCount;
    return false;
}

void MarbekFile::storeBytePair(Load& load, unsigned char first, unsigned char second,
                               int pairIndex, unsigned char& secondHalfByte)
{
    // The decoder never passes a pair beyond the area; this keeps any other
    // caller inside it too.
    if (pairIndex < 0 || pairIndex >= Load::secondHalfArea)
        refuseLongLoad(load);
    if (load.getFormat() == 1) {
        load.data[2 * pairIndex] = reverseBits(first);
        load.data[2 * pairIndex + 1] = reverseBits(second);
        secondHalfByte = 0;
        return;
    }
    unsigned char* secondHalfArea = load.data + Load::secondHalfArea;
    interleaveBits(first, second, &load.data[pairIndex], &secondHalfArea[pairIndex]);
    secondHalfByte = secondHalfArea[pairIndex];
}

double MarbekFile::readFooter(BitReader& reader, unsigned char& gapFlag)
{
    gapFlag = 1;
    WavTimer footerTimer(reader.wav);  // just after the check sum's end marker
    try {
        while (reader.readBit() != 0) {
            // the footer tone
        }
        if (reader.readByte() == syncByte) {
            if (reader.readBit() == 0)
                throw Error::badStopBit();
            gapFlag = 0;  // the next load's sync: no gap between the loads
        }
    } catch (const Error::endOfFile&) {
        // the recording ends in the footer
    } catch (const Error::badWavLength&) {
        // silence or a dropout ends the footer where its last half cycle began
    }
    return footerTimer.currentTime();
}

void MarbekFile::chooseLoadFormat(Load& load)
{
    if (fileFormat == 2)
        load.setFormat(load.getLoadNumber() < formatTwoLimit ? 2 : 1);
    else
        load.setFormat(3);
}

void MarbekFile::renderScreenByte(int loadNumber, int pairIndex, unsigned char byte, int& column,
                                  int& row, CImage& picture)
{
    if (!(loadNumber < formatTwoLimit && pairIndex < screenPairs && renderScreens != 0))
        return;
    for (unsigned char mask : pixelMasks) {
        if (byte & mask) {
            std::printf("%c", blockCharacter);
            if (bitmapFileName[0] != '\0')
                picture.SetPixel(column, row, 0);
        } else {
            std::printf(" ");
        }
        ++column;
    }
    if (column == screenWidth) {
        column = 0;
        ++row;
    }
}
