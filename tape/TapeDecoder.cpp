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
//
// Each load also keeps where it lies on the tape, in seconds from the first
// sample: from where its header is counted to the end of its footer (the
// middle of a tone it shares with the next load), or to where its bytes
// broke off when damage left no footer to read.
//
// Damage ends only the load it is in. A bad stop bit, a dropout (a half cycle
// too long for a bit), more bytes than the data area holds, or the end of the
// recording ends the load's bytes where they stand; the load keeps what was
// read and is marked with the cause and the place, in seconds from the first
// sample. What follows a broken-off load is not its footer but the rest of
// its bytes, so no footer is read: the gap search and a sync search that
// takes only a sync behind a leader tone (or straight after a silence) find
// the next load, and the bytes between are no load of their own. A load read
// to its end marker whose check sums differ is damaged too; the footer of
// such a load leads into the next sync only through a tone, since its end
// marker may have been a damaged bit among its bytes. Intact loads go on as
// they always have.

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
// A steady tone as the sync searches after damage take it: the 17 one bits
// that end the gap search, more than the bytes of a load hold in a row (a
// byte 0xFF and its stop bit are nine, a load's end eleven).
constexpr int toneBits = 17;

// Faults inside a load's signal: what follows them is the rest of its bytes.
bool brokenOff(Load::Damage damage)
{
    return damage == Load::Damage::badStopBit || damage == Load::Damage::dropout ||
           damage == Load::Damage::tooLong;
}

// Data bytes a load of the given format can hold in the 8192-byte area.
// Format 3 keeps the check sum among its bytes, so one fewer.
int dataCapacity(int format) { return format == 3 ? Load::dataSize - 1 : Load::dataSize; }

// For callers other than the decoder, which ends such a load as damaged.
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

// The sync search after a damaged load: the next sync behind a leader tone.
// When the tone began beyond where the gap search ended (the rest of the
// damaged load's bytes, its footer and a silence lay between), the next
// header counts from the start of the tone, as after an intact load, and the
// damaged load's gap runs to there.
void findLoadAfterDamage(BitReader& reader, Load& load, WavTimer& headerTimer, WavTimer& gapTimer)
{
    const double searchStart = reader.wav.position;
    const double toneStart = reader.synchronizeAfterLeader(2 * toneBits);
    if (toneStart == searchStart)
        return;
    headerTimer.setMark(static_cast<std::int64_t>(toneStart));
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
    // Seconds from the first sample, as an audio editor shows a place.
    recordingTimer = headerTimer;
    brokenSyncPlace = -1.0;
    struct Unbind {
        WavTimer& timer;
        const WavFile& wav;
        ~Unbind() { timer.detach(wav); }
    } unbind{recordingTimer, reader.wav};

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
    }
    return 0;
}

int MarbekFile::decodeLoad(BitReader& reader, int loadNumber, unsigned char& gapFlag,
                           double& sharedToneLength, WavTimer& headerTimer)
{
    CImage picture(screenWidth, screenHeight, 1, 1);
    int column = 0;
    int row = 0;
    WavTimer gapTimer(reader.wav);
    // A mark at offset m counts from byte m - 1, as the recording timer's
    // mark counts from the first sample.
    const double bytesPerSecond = reader.wav.bytesPerSecond;
    const double tapeStart =
        gapFlag == 0 && !loads.empty()
            ? loads.back().getTapeEnd()
            : static_cast<double>(headerTimer.getMark() - recordingTimer.getMark()) / bytesPerSecond;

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
    if (brokenSyncPlace >= 0) {
        // The footer ran into this load's sync, whose stop bit was 0.
        load.setDamage(Load::Damage::badStopBit, brokenSyncPlace);
        brokenSyncPlace = -1.0;
    }
    try {
        while (!checkSumRead && !load.isDamaged()) {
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
    if (checkSumRead && load.getReadCheckSum() != load.getCheckSum())
        load.setDamage(Load::Damage::checkSum, recordingTimer.currentTime());

    double footerLength = 0.0;
    gapFlag = 1;
    const double footerStart = recordingTimer.currentTime();
    if (!brokenOff(load.getDamage()))
        footerLength = readFooter(reader, gapFlag, !load.isDamaged());
    if (gapFlag == 0) {
        // The footer ran into the next load's leader and sync: one tone,
        // shared evenly between this footer and the next header.
        footerLength /= 2;
        sharedToneLength = footerLength;
    }
    load.setFooterLength(footerLength);
    load.setTapeStretch(tapeStart, footerStart + footerLength);
    // The reading's place in the recording and the recording's length, as
    // the block loads report them.
    updateProgress(wavTimer.currentTime(), reader.wav.duration);

    if (gapFlag == 1) {
        searchGap(reader, minHalfCycle, load, headerTimer, gapTimer);
        try {
            if (load.isDamaged())
                findLoadAfterDamage(reader, load, headerTimer, gapTimer);
            else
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
    // The load's bytes end here, marked with the cause and the place.
    auto endLoad = [&](Load::Damage cause) {
        load.setDamage(cause, recordingTimer.currentTime());
        throw Error::loadComplete();
    };
    try {
        // Every later byte's start bit was read as the bit after the byte
        // before it.
        if (dataByteCount == 0 && reader.readBit() == 1)
            endLoad(Load::Damage::noStartBit);
        byte = reader.readByte();
        if (reader.readBit() == 0)
            endLoad(Load::Damage::badStopBit);
        if (reader.readBit() == 1) {
            // The end marker: this byte was the check sum.
            load.setReadCheckSum(reverseBits(byte));
            load.setCheckSumRead(true);
            return true;
        }
    } catch (const Error::endOfFile&) {
        endLoad(Load::Damage::recordingEnd);
    } catch (const Error::badWavLength&) {
        // The read position is back where the too-long half cycle began.
        endLoad(Load::Damage::dropout);
    }
    if (dataByteCount >= dataCapacity(load.getFormat()))
        endLoad(Load::Damage::tooLong);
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

double MarbekFile::readFooter(BitReader& reader, unsigned char& gapFlag, bool afterIntactLoad)
{
    gapFlag = 1;
    WavTimer footerTimer(reader.wav);  // just after the check sum's end marker
    try {
        int ones = 0;
        while (reader.readBit() != 0)
            ++ones;  // the footer tone
        if (reader.readByte() == syncByte && (afterIntactLoad || ones >= toneBits)) {
            // The next load's sync: no gap between the loads. A stop bit of 0
            // damages that load, not this one.
            if (reader.readBit() == 0)
                brokenSyncPlace = recordingTimer.currentTime();
            gapFlag = 0;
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
