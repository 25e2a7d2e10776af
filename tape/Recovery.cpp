// Second readings of the stretches where the first reading damaged or lost
// loads. The first reading decodes the recording as it stands; where a load
// came out damaged, the stretch from that load's leader to the sync of the
// next whole load is read again, each way of tape/Reading.h in turn, until
// no load in it is damaged or the ways run out:
//
//   first reading:  | load 1 whole | load 2 damaged | noise | load 4 whole |
//   stretch:                       [header 2 ................... sync 4]
//   second reading:                | load 2 whole   | load 3 whole | (4, cut)
//   result:         | load 1       | load 2 (again) | load 3 (again) | load 4 |
//
// A load of a second reading counts only when it was read to its end marker
// with matching check sums, and only where it fills a place: that of a
// damaged load whose sync ends at the same place (within `samePlace`), or
// one where the first reading found nothing. A damaged load whose sync lies
// inside the bytes of a load read whole again was no load (a sync found
// among those bytes) and goes. Every other load stays as the first reading
// gave it, so a recording read whole runs no second reading at all.

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>

#include "loadfile/ByteValues.h"
#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"
#include "status/StatusHooks.h"
#include "tape/BitReader.h"
#include "tape/Reading.h"
#include "tape/WavFile.h"

namespace {

constexpr double samePlace = 0.05;  // seconds: syncs this close open one load
constexpr double leadIn = 0.02;     // seconds read before a stretch's first header
constexpr double oneBit = 1.0 / 1575;   // seconds of a 1 bit's cycle
constexpr double zeroBit = 1.0 / 3150;  // seconds of a 0 bit's cycle

bool readWhole(const Load& load) { return load.getCheckSumRead() && !load.isDamaged(); }

// About how long the load's framed bytes take on the tape, from its sync on:
// every byte a start bit 0, eight bits and a stop bit 1, then the check sum
// and the end marker. Interleaving keeps the number of 1 bits of a pair, so
// the count holds for every format.
double bytesSeconds(const Load& load)
{
    const int count = std::clamp(load.getByteCount(), 0, Load::dataSize);
    int ones = 0;
    for (int i = 0; i < count; ++i)
        ones += std::popcount(static_cast<unsigned>(load.data[i]));
    const int zeros = 8 * count - ones;
    return ones * oneBit + zeros * zeroBit + (count + 1) * (oneBit + zeroBit) + 9 * oneBit;
}

// A load read again under another number than it has in the file: its bytes
// laid out for the format the file gives that number, from the tape pairs
// they hold (plain 1 and interleaved 2 alike).
void relayout(Load& load, int format)
{
    const int from = load.getFormat();
    if (from == format || (from != 1 && from != 2) || (format != 1 && format != 2))
        return;
    const int pairs = std::clamp((load.getByteCount() + 1) / 2, 0, Load::secondHalfArea);
    unsigned char tape[Load::dataSize];  // the register forms, pair by pair
    for (int p = 0; p < pairs; ++p) {
        if (from == 1) {
            tape[2 * p] = reverseBits(load.data[2 * p]);
            tape[2 * p + 1] = reverseBits(load.data[2 * p + 1]);
        } else {
            interleaveBits(load.data[p], load.data[pairs + p], &tape[2 * p], &tape[2 * p + 1]);
        }
    }
    for (int p = 0; p < pairs; ++p) {
        if (format == 1) {
            load.data[2 * p] = reverseBits(tape[2 * p]);
            load.data[2 * p + 1] = reverseBits(tape[2 * p + 1]);
        } else {
            interleaveBits(tape[2 * p], tape[2 * p + 1], &load.data[p], &load.data[pairs + p]);
        }
    }
    load.setFormat(format);
}

struct Stretch {
    double from;
    double to;
};

}  // namespace

void MarbekFile::recoverLoads(const char* recordingName, WavFile& firstReading, bool nothingRead)
{
    // The stretches: from the leader of the first damaged load after a whole
    // one to the sync of the next whole load; the whole recording when the
    // first reading found nothing.
    std::vector<Stretch> stretches;
    const double end = firstReading.duration + 1.0;
    if (nothingRead || loads.empty()) {
        stretches.push_back({0.0, end});
    } else {
        std::size_t i = 0;
        while (i < loads.size()) {
            if (!loads[i].isDamaged()) {
                ++i;
                continue;
            }
            const double header = loads[i].getHeaderLength();
            const double from =
                i == 0 ? 0.0 : std::max(0.0, loadPlaces[i] - header - leadIn);
            while (i < loads.size() && loads[i].isDamaged())
                ++i;
            const double to = i < loads.size() ? loadPlaces[i] + samePlace : end;
            stretches.push_back({from, to});
        }
    }
    if (stretches.empty())
        return;

    const std::vector<ReadingWay> ways = secondReadings(firstReading.channels);
    for (const Stretch& stretch : stretches) {
        // Whether a load of the stretch is damaged, or it holds none.
        auto unresolved = [&]() {
            bool any = false;
            for (std::size_t i = 0; i < loads.size(); ++i) {
                if (loadPlaces[i] < stretch.from || loadPlaces[i] >= stretch.to - samePlace)
                    continue;
                any = true;
                if (!readWhole(loads[i]))
                    return true;
            }
            return !any;
        };
        bool tookAny = false;
        bool bandTook = false;
        readingLeftDamage = false;
        for (const ReadingWay& way : ways) {
            // A load the last reading read only damaged, at a place where no
            // load is whole, is a load still to be read, though the list
            // has none there.
            if (!unresolved() && !readingLeftDamage)
                break;
            // Where the band filter read loads and left others damaged, hiss
            // is what damages them, and the unfiltered reading hears more.
            if (bandTook && !way.bandLimited)
                break;
            const bool took = readAgain(recordingName, firstReading, stretch.from, stretch.to, way);
            tookAny |= took;
            bandTook |= took && way.bandLimited;
        }
        // Where a cleaner reading read loads whole, a damaged load of the
        // first with no byte at all, at a place none of them found a sync,
        // was noise taken for a sync.
        for (std::size_t i = 0; tookAny && i < loads.size();) {
            const bool noise = loadPlaces[i] >= stretch.from &&
                               loadPlaces[i] < stretch.to - samePlace && loads[i].isDamaged() &&
                               !loads[i].isRecovered() && loads[i].getByteCount() == 0;
            if (noise) {
                loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(i));
                loadPlaces.erase(loadPlaces.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    for (std::size_t i = 0; i < loads.size(); ++i) {
        Load& load = loads[i];
        load.setLoadNumber(static_cast<int>(i) + 1);
        if (load.isRecovered()) {
            Load numbered;
            numbered.setLoadNumber(load.getLoadNumber());
            chooseLoadFormat(numbered);
            relayout(load, numbered.getFormat());
        }
    }

    // The progress ends where the first reading left it: at the end.
    wavTimer.attach(firstReading);
    wavTimer.setMark(0);
    updateProgress(wavTimer.currentTime(), firstReading.duration);
}

bool MarbekFile::readAgain(const char* recordingName, const WavFile& firstReading, double from,
                           double to, const ReadingWay& way)
{
    const double rate = firstReading.sampleRate;
    // A stretch of hours is held in memory as one reading; where there is no
    // room for it, this way of reading is passed over.
    std::unique_ptr<StretchReading> held;
    try {
        held = std::make_unique<StretchReading>(
            recordingName, static_cast<std::int64_t>(std::floor(from * rate)),
            static_cast<std::int64_t>(std::ceil(to * rate)), way);
    } catch (const std::bad_alloc&) {
        return false;
    }
    StretchReading& reading = *held;
    if (!reading.hasSignal())
        return false;
    const double start = reading.startSeconds();
    const int step = reading.getStep();

    // The stretch's loads, numbered on from the loads before it, so that each
    // is given the format its place in the file gives it.
    int before = 0;
    while (before < static_cast<int>(loads.size()) &&
           loadPlaces[static_cast<std::size_t>(before)] < from)
        ++before;
    auto again = std::make_unique<MarbekFile>();
    again->fileFormat = fileFormat;
    again->formatTwoLimit = formatTwoLimit;
    again->minHalfCycle = minHalfCycle == 0 ? 0 : std::max(1, minHalfCycle / step);
    {
        BitReader reader;
        reader.wav.openMemory(reading.takeWave(), recordingName);
        reader.minHalfCycle = again->minHalfCycle;
        // Progress in the recording's own seconds and length: the reading's
        // first value is frame `first` of the recording, and a value of the
        // reading is `step` frames.
        reader.wav.duration = reading.recordingSeconds();
        const double first = std::round(start * rate);
        const double frameBytes = reading.getFrameBytes();
        wavTimer.attach(reader.wav);
        wavTimer.setMark(std::llround(WavFile::headerSize + 1 -
                                      (WavFile::headerSize + 1) / (frameBytes * step) -
                                      first / step));
        again->calibrateAndDecodeLoads(reader, before + 1);
    }
    return takeRecoveredLoads(*again, start, from, to, way);
}

bool MarbekFile::takeRecoveredLoads(MarbekFile& again, double start, double from, double to,
                                    const ReadingWay& way)
{
    bool took = false;
    for (std::size_t j = 0; j < again.loads.size(); ++j) {
        Load& found = again.loads[j];
        const double place = start + again.loadPlaces[j];
        if (!readWhole(found) || place < from || place >= to - samePlace)
            continue;
        // The load at the same place, if the first reading has one.
        std::size_t at = 0;
        while (at < loads.size() && loadPlaces[at] < place - samePlace)
            ++at;
        const bool samePlaceTaken = at < loads.size() && loadPlaces[at] < place + samePlace;
        if (samePlaceTaken && readWhole(loads[at]))
            continue;
        // A load where the first reading found none must hold a byte: a sync
        // and a check sum alone are too easily made of noise.
        if (!samePlaceTaken && found.getByteCount() < 1)
            continue;

        took = true;
        found.setReading(way.reading);
        if (found.getTapeEnd() > 0)
            found.setTapeStretch(start + found.getTapeStart(), start + found.getTapeEnd());
        if (samePlaceTaken) {
            // The first load of a stretch has its header measured from where
            // the stretch begins; the first reading measured it from the gap.
            // The squared band turns the hiss of a gap into half cycles as
            // long as the leader's, so its header runs on into the gap: there
            // too the first reading's measure holds.
            if (j == 0 || way.squared)
                found.setHeaderLength(loads[at].getHeaderLength());
            loads[at] = found;
            loadPlaces[at] = place;
        } else {
            loads.insert(loads.begin() + static_cast<std::ptrdiff_t>(at), found);
            loadPlaces.insert(loadPlaces.begin() + static_cast<std::ptrdiff_t>(at), place);
        }
        // Damaged loads whose sync lies among this load's bytes were syncs
        // found in them, no loads of their own.
        const double bytesEnd = place + bytesSeconds(found);
        for (std::size_t i = at + 1; i < loads.size() && loadPlaces[i] < bytesEnd;) {
            if (loads[i].isDamaged() && !loads[i].isRecovered()) {
                loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(i));
                loadPlaces.erase(loadPlaces.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    readingLeftDamage = false;
    for (std::size_t j = 0; j < again.loads.size() && !readingLeftDamage; ++j) {
        const double place = start + again.loadPlaces[j];
        if (readWhole(again.loads[j]) || again.loads[j].getByteCount() < 1 || place < from ||
            place >= to - samePlace)
            continue;
        bool wholeThere = false;
        for (std::size_t i = 0; i < loads.size(); ++i)
            wholeThere |= std::fabs(loadPlaces[i] - place) < samePlace && readWhole(loads[i]);
        readingLeftDamage = !wholeThere;
    }
    return took;
}
