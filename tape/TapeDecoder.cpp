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
// Damage ends only the load it is in. A dropout (a half cycle too long for
// a bit), more bytes than the data area holds, or the end of the recording
// ends the load's bytes where they stand; the load keeps what was read and
// is marked with the cause and the place, in seconds from the first sample.
// What follows a broken-off load is not its footer but the rest of its
// bytes, so no footer is read: the gap search and a sync search that takes
// only a sync behind a steady leader tone (or straight after a silence that
// follows such a tone: a footer and its gap, not a dropout among bytes) find
// the next load, and the bytes between are no load of their own. A load
// read to its end marker whose check sums differ is damaged too; the footer
// of such a load leads into the next sync only through a steady tone, since
// its end marker may have been a damaged bit among its bytes, and the trough
// of a tremolo reads as 1 bits of uneven half cycles. Intact loads go on as
// they always have.
//
// A lone bad bit costs its pair, not the load. Where a stop bit reads 0, or
// an end marker turns out to be a pair's middle bit (the check sums differ),
// the decoder reads on as if the bit were right, and keeps the reading when
// the framing holds behind it:
//
//   ... 0 b 1 0 b [0] 0 b 1 0 b 1 0 b 1 ... 0 cs 1 1     read on: damaged at [0]
//   ... 0 b 1 0 b [0] 1 1 0 0 1 0 1 1 0 1 ...            framing lost: ends at [0]
//
// Eight framed bytes in a row, or (behind a stop bit) the end marker with
// matching check sums, hold the framing; anything else sends the reader
// back to the bad bit, where the load ends as it would have.
//
// Only the loads on the tape are counted. A sync behind a leader tone whose
// stop bit is 0 opens a load all the same, damaged at its sync. A sync that
// stood behind no leader tone and whose load comes out damaged was no
// load's: where a leader tone ran into a silence before it, a dropout took
// that leader's sync, and the load is the leader's, with none of the bytes
// read after the dropout (their addresses are unknown); otherwise it was
// noise, left out of the list and kept as a place for the report.

#include <cstdio>
#include <cstring>
#include <optional>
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
// that end the gap search, more than the bytes of a load hold in a row.
constexpr int toneBits = BitReader::leaderToneHalves / 2;
// Framed bytes in a row behind a bad bit that show the framing held.
constexpr int readOnBytes = 8;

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
// True when the search passed over a silence.
bool searchGap(BitReader& reader, int minHalfCycle, Load& load, WavTimer& headerTimer,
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
            return true;  // the recording ends in the silence: no gap measured
        }
        headerTimer.markHere();
        load.setGapLength(gapTimer.currentTime() - headerTimer.currentTime());
        return true;
    } catch (const Error::endOfFile&) {
        // the recording ends: the gap is what was found so far
    }
    load.setGapLength(gapTimer.currentTime() - headerTimer.currentTime());
    return false;
}

// The sync search after a damaged load: the next sync behind a leader tone.
// When the tone began beyond where the gap search ended (the rest of the
// damaged load's bytes, its footer and a silence lay between), the next
// header counts from the start of the tone, as after an intact load, and the
// damaged load's gap runs to there. `sinceStart`: whether a sync right where
// the search begins counts as one behind a leader (not after a dropout
// inside the load, which is no gap).
void findLoadAfterDamage(BitReader& reader, Load& load, WavTimer& headerTimer, WavTimer& gapTimer,
                         bool sinceStart)
{
    const double searchStart = reader.wav.position;
    const double toneStart = reader.synchronizeAfterLeader(BitReader::leaderToneHalves, sinceStart);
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
    loadPlaces.clear();
    reader.CycleReader::open(recordingName, minHalfCycle, verbosity);
    // A recording that ends before a leader tone and a sync were found gives
    // the first reading no load; the second readings may still find some.
    const bool synchronized = calibrateAndDecodeLoads(reader, 1);
    recoverLoads(recordingName, reader.wav, !synchronized);
    if (loads.empty())
        fatalStop("Unexpected end of .wav file, unable to synchronize!\n");
    return 0;
}

bool MarbekFile::calibrateAndDecodeLoads(BitReader& reader, int firstLoadNumber)
{
    try {
        reader.calibrate();
    } catch (const Error::endOfFile&) {
        return false;
    }
    decodeLoads(reader, firstLoadNumber);
    return true;
}

void MarbekFile::decodeLoads(BitReader& reader, int firstLoadNumber)
{
    WavTimer headerTimer(reader.wav);
    headerTimer.setMark(WavFile::headerSize + 1);  // the first load's header runs from byte 44
    // Seconds from the first sample, as an audio editor shows a place.
    recordingTimer = headerTimer;
    brokenSyncPlace = reader.syncStopBitBad ? recordingTimer.currentTime() : -1.0;
    noisePlaces.clear();
    syncBehindLeader = true;  // the tone calibration measured
    leaderLostPlace = -1.0;
    struct Unbind {
        WavTimer& timer;
        const WavFile& wav;
        ~Unbind() { timer.detach(wav); }
    } unbind{recordingTimer, reader.wav};

    unsigned char gapFlag = 1;
    double sharedToneLength = 0;
    try {
        // Noise taken for a load gives its number to the next.
        for (int loadNumber = firstLoadNumber;;) {
            showLoadNumber(loadNumber);
            // Where the load's sync ends, for the second readings.
            loadPlaces.push_back(recordingTimer.currentTime());
            if (decodeLoad(reader, loadNumber, gapFlag, sharedToneLength, headerTimer) == 0)
                ++loadNumber;
            else
                loadPlaces.pop_back();
        }
    } catch (const Error::conversionComplete&) {
        // The reading has passed the last sample: the progress ends at the
        // recording's full length, whatever followed the last load.
        updateProgress(wavTimer.currentTime(), reader.wav.duration);
    }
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

    // What the search that found this load's sync saw before it.
    const bool behindLeader = syncBehindLeader;
    const double lostLeaderAt = leaderLostPlace;
    const double syncPlace = recordingTimer.currentTime();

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
    bool ended = false;
    if (brokenSyncPlace >= 0) {
        // The sync's stop bit was 0.
        load.setDamage(Load::Damage::badStopBit, brokenSyncPlace);
        brokenSyncPlace = -1.0;
        ended = true;
    }

    // A reading on past a bad bit, on trial until the framing shows: where
    // to go back to, and the load as it stood there.
    struct Trial {
        BitReader::Place reader;
        Load load;
        int count;
        unsigned char pair[2];
        int half;
        double place;     // of the bad bit
        bool endMarker;   // the bad bit read as an end marker
        int bytesLeft;    // bytes still to come, framed whole
    };
    std::optional<Trial> trial;
    auto startTrial = [&](bool endMarker) {
        endCause = Load::Damage::none;
        trial.emplace(Trial{reader.place(), load, count, {pair[0], pair[1]}, half,
                            recordingTimer.currentTime(), endMarker,
                            // the byte of a bad stop bit is one of its own
                            endMarker ? readOnBytes : readOnBytes + 1});
    };
    // The framing held: the load is damaged at the first bad bit.
    auto acceptTrial = [&] {
        if (!load.isDamaged())
            load.setDamage(Load::Damage::badStopBit, trial->place);
        trial.reset();
    };
    // The framing did not hold: back to the bad bit, where the load ends.
    auto dropTrial = [&] {
        // After the end of the recording there is nothing to read again.
        if (endCause != Load::Damage::recordingEnd)
            reader.returnTo(trial->reader);
        load = trial->load;
        count = trial->count;
        pair[0] = trial->pair[0];
        pair[1] = trial->pair[1];
        half = trial->half;
        if (trial->endMarker) {
            checkSumRead = true;  // as read: the check sums differ
        } else if (!load.isDamaged()) {
            load.setDamage(Load::Damage::badStopBit, trial->place);
        }
        trial.reset();
        ended = true;
    };

    while (!ended) {
        unsigned char byte = 0;
        bool last = false;
        try {
            try {
                last = decodeByte(reader, load, count, byte);
            } catch (const Error::badStopBit&) {
                if (trial)
                    throw Error::loadComplete();  // a second bad bit: no framing
                // Read on as if the stop bit were 1.
                startTrial(false);
                last = endOfByte(reader, load, count, byte);
            }
        } catch (const Error::loadComplete&) {
            // the bytes ended early: the load keeps what was read
            if (trial)
                dropTrial();
            break;
        }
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
        if (!last) {
            if (trial && --trial->bytesLeft == 0)
                acceptTrial();
            continue;
        }
        const bool sumsMatch = load.getReadCheckSum() == 0xFF - load.getCheckSum();
        if (trial) {
            if (sumsMatch && !trial->endMarker)
                acceptTrial();
            else
                dropTrial();
            checkSumRead = true;
            break;
        }
        if (sumsMatch) {
            checkSumRead = true;
            break;
        }
        // Perhaps no end marker but a pair's middle bit read as 1: read on
        // with the byte as data and that 1 as the next byte's start bit.
        startTrial(true);
        load.setCheckSumRead(false);
        load.setReadCheckSum(0);
        try {
            countDataByte(load, count, byte);
        } catch (const Error::loadComplete&) {
            dropTrial();
            break;
        }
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
    if (checkSumRead && load.getReadCheckSum() != load.getCheckSum() && !load.isDamaged())
        load.setDamage(Load::Damage::checkSum, recordingTimer.currentTime());

    // A damaged load whose sync stood behind no leader tone was no load's.
    bool noise = false;
    if (load.isDamaged() && !behindLeader) {
        if (lostLeaderAt >= 0) {
            // The load of the leader whose sync a dropout took: nothing read
            // behind the dropout is known to be its bytes at their places.
            std::memset(load.data, 0, sizeof load.data);
            load.setByteCount(0);
            load.setCheckSum(0xFF - syncByte);
            load.setReadCheckSum(0);
            load.setCheckSumRead(false);
            load.setDamage(Load::Damage::dropout, lostLeaderAt);
        } else {
            noise = true;
            noisePlaces.push_back(syncPlace);
        }
    }
    const bool brokenOffHere = !checkSumRead && brokenOff(load.getDamage());

    double footerLength = 0.0;
    gapFlag = 1;
    const double footerStart = recordingTimer.currentTime();
    if (!brokenOffHere)
        footerLength = readFooter(reader, gapFlag, !load.isDamaged());
    if (gapFlag == 0) {
        // The footer ran into the next load's leader and sync: one tone,
        // shared evenly between this footer and the next header.
        footerLength /= 2;
        sharedToneLength = footerLength;
        syncBehindLeader = true;
        leaderLostPlace = -1.0;
    }
    load.setFooterLength(footerLength);
    load.setTapeStretch(tapeStart, footerStart + footerLength);
    // The reading's place in the recording and the recording's length, as
    // the block loads report them.
    updateProgress(wavTimer.currentTime(), reader.wav.duration);

    if (gapFlag == 1) {
        const bool silence = searchGap(reader, minHalfCycle, load, headerTimer, gapTimer);
        try {
            if (load.isDamaged()) {
                // After a dropout inside the load, the silence is no gap.
                findLoadAfterDamage(reader, load, headerTimer, gapTimer,
                                    !(brokenOffHere && silence));
                syncBehindLeader = true;
                leaderLostPlace = -1.0;
            } else {
                reader.synchronize();
                syncBehindLeader = reader.syncBehindLeader;
                leaderLostPlace = reader.leaderLostAt < 0
                                      ? -1.0
                                      : (reader.leaderLostAt - WavFile::headerSize) /
                                            reader.wav.bytesPerSecond;
            }
            if (reader.syncStopBitBad)
                brokenSyncPlace = recordingTimer.currentTime();
        } catch (const Error::endOfFile&) {
            if (noise)
                loads.pop_back();
            throw Error::conversionComplete();
        }
    }
    if (noise) {
        loads.pop_back();
        return 1;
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
            endLoad(load, Load::Damage::noStartBit);
        byte = reader.readByte();
        if (reader.readBit() == 0)
            throw Error::badStopBit();  // the caller decides whether to read on
    } catch (const Error::endOfFile&) {
        endLoad(load, Load::Damage::recordingEnd);
    } catch (const Error::badWavLength&) {
        // The read position is back where the too-long half cycle began.
        endLoad(load, Load::Damage::dropout);
    }
    return endOfByte(reader, load, dataByteCount, byte);
}

bool MarbekFile::endOfByte(BitReader& reader, Load& load, int& dataByteCount, unsigned char byte)
{
    try {
        if (reader.readMarkerBit() == 1) {
            // The end marker: this byte was the check sum.
            load.setReadCheckSum(reverseBits(byte));
            load.setCheckSumRead(true);
            return true;
        }
    } catch (const Error::endOfFile&) {
        endLoad(load, Load::Damage::recordingEnd);
    } catch (const Error::badWavLength&) {
        endLoad(load, Load::Damage::dropout);
    }
    countDataByte(load, dataByteCount, byte);
    return false;
}

void MarbekFile::countDataByte(Load& load, int& dataByteCount, unsigned char byte)
{
    if (dataByteCount >= dataCapacity(load.getFormat()))
        endLoad(load, Load::Damage::tooLong);
    load.setCheckSum(static_cast<unsigned char>(load.getCheckSum() + reverseBits(byte)));
    ++dataByteCount;
}

void MarbekFile::endLoad(Load& load, Load::Damage cause)
{
    endCause = cause;
    // A load read on past a bad bit keeps that first damage and its place.
    if (!load.isDamaged())
        load.setDamage(cause, recordingTimer.currentTime());
    throw Error::loadComplete();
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
        // After a damaged load only a steady tone leads into a sync: the
        // 1 bits of a tremolo's trough have uneven half cycles.
        int ones = 0;
        for (;;) {
            if (afterIntactLoad) {
                if (reader.readBit() == 0)
                    break;
                ++ones;
                continue;
            }
            const std::int64_t first = reader.halfCycleLength(true);
            const std::int64_t second = reader.halfCycleLength(true);
            if (first + second < reader.bitThreshold)
                break;  // a 0
            ones = reader.steadyHalf(first) && reader.steadyHalf(second) ? ones + 1 : 0;
        }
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
