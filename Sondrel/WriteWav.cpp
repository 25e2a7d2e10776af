// Writing the loads of a load file as the machine's tape signal.
//
// One load on tape, in time order:
//
//   leader     1 bits for headerLength seconds
//   sync       0, the byte 0xA5, 1
//   pairs      0 first 1 middle second 1   (20 bit cycles a pair)
//   footer     1 bits for footerLength seconds, from the end of the last pair
//   gap        gapLength seconds of silence
//
// With n the byte count, the tape bytes of a load (data and check sum) number
// T = n + 1 in formats 1 and 2 and T = n in format 3, which keeps its check
// sum inside the data; they go out in P = ceil(T / 2) pairs. Formats 2 and 3
// hold two halves split at h = ceil(n / 2), whose bytes the tape interleaves.
// The last pair holds the check sum: (checksum, filler) with the end marker 1
// as its middle bit when T is odd, (last data byte, checksum) when T is even.
// The tape always carries the check sum of the bytes actually written; a
// stored check sum that differs is reported and repaired.

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "loadfile/ByteValues.h"
#include "loadfile/Error.h"
#include "fatal/Fatal.h"
#include "loadfile/MarbekFile.h"
#include "platform/image/CImage.h"
#include "tape/WavTimer.h"

namespace {

constexpr int screenWidthBytes = 20;  // 160 pixels, 8 to a byte
constexpr int screenRows = 90;

// The pixels of a screen byte, left to right, land in these bits (the order
// the screen text pictures show a byte in).
constexpr unsigned char pixelMasks[8] = {0x80, 0x20, 0x08, 0x02, 0x40, 0x10, 0x04, 0x01};

// Longest output name, "%s.wav" included, that the 256-byte name buffers hold.
constexpr std::size_t maxOutputNameLength = MarbekFile::textSize - 1;

// 1 bits while the tone is shorter than asked. The timer counts the byte at
// its mark, so this writes the fewest bits b for which b x (bytes of a bit)
// + 1 reaches seconds x (bytes per second): 1575 bits for one second.
void writeToneFor(TapeEncoder& encoder, WavTimer& timer, double seconds)
{
    timer.markHere();
    while (seconds > timer.currentTime())
        encoder.writeBit(1);
}

// The pairs of every load must lie inside its data area: a count outside it
// is refused before any file is created.
void checkByteCounts(const std::deque<Load>& loads)
{
    int position = 1;
    for (const Load& load : loads) {
        int count = load.getByteCount();
        if (count < 0 || count > Load::dataSize)
            fatalStop("Load " + std::to_string(position) + " has a byte count of " +
                      std::to_string(count) + ", outside the data area of " +
                      std::to_string(Load::dataSize) + " bytes\n");
        ++position;
    }
}

// The 160 x 90 picture goes into the screen area, the start of a format-2
// load's second half, 20 bytes a row from the top. A pixel of value 0 (the
// palette's first colour) is a lit dot and sets its bit.
void putScreenPicture(Load& load, int secondHalf, const char* bitmapName)
{
    CImage picture;
    if (!picture.Load(bitmapName))
        fatalStop(std::string("Unable to load bitmap ") + bitmapName + "\n");
    picture.PrintInfo();
    std::fflush(stdout);

    for (int y = 0; y < screenRows; ++y) {
        for (int x = 0; x < screenWidthBytes; ++x) {
            unsigned char byte = 0;
            for (int j = 0; j < 8; ++j)
                if (picture.GetPixel(8 * x + j, y) == 0)
                    byte |= pixelMasks[j];
            load.data[secondHalf + screenWidthBytes * y + x] = byte;
        }
    }
}

// Where a load's bytes lie and how they go on tape (see the top of the file).
struct TapeLayout {
    explicit TapeLayout(const Load& load)
        : format(load.getFormat()),
          tapeBytes(format == 3 ? load.getByteCount() : load.getByteCount() + 1),
          pairs((tapeBytes + 1) / 2),
          half((load.getByteCount() + 1) / 2)
    {
    }
    bool plain() const { return format == 1; }

    int format;
    int tapeBytes;  // T: data bytes and check sum
    int pairs;      // P
    int half;       // h: where the second half begins (formats 2 and 3)
};

// The tone timers count from a signed 32-bit mark, so every position of a
// recording must stay within 2^31 - 1 bytes (and so within what the header's
// 32-bit sizes hold). The lengths of a load come unbounded from the load file
// and the command line: a leader of 1e30 seconds would go on writing after
// the disk is full. A recording that cannot fit is refused before any file
// is created.
constexpr double maxRecordingBytes = 2147483647.0;

// Bytes a second of a recording in the given format; 0 for a format that
// the wave writer refuses (it says so itself when the file is opened).
double bytesPerSecondOf(int rate, int bits, int channelCount)
{
    if ((rate != 22050 && rate != 44100) || (bits != 8 && bits != 16) ||
        (channelCount != 1 && channelCount != 2))
        return 0;
    return static_cast<double>(rate) * (bits / 8) * channelCount;
}

void checkRecordingLength(const std::deque<Load>& loads, double bytesPerSecond)
{
    // A 1 bit lasts 1/1575 s at every rate; no bit is longer. A tone ends
    // with at most one bit beyond its length.
    const double bitBytes = bytesPerSecond / 1575;
    double bytes = WavFile::headerSize;
    for (const Load& load : loads) {
        // The sync, the pairs and the last bit of each of the two tones.
        bytes += (10 + 20.0 * TapeLayout(load).pairs + 2) * bitBytes;
        for (double seconds : {load.getHeaderLength(), load.getFooterLength(), load.getGapLength()})
            if (seconds > 0)
                bytes += seconds * bytesPerSecond;
    }
    if (bytes > maxRecordingBytes)
        fatalStop("The loads' lengths make a recording longer than the 2147483647 bytes of a "
                  ".wav file\n");
}

void writeSync(TapeEncoder& encoder)
{
    encoder.writer.checkSum = 0;
    encoder.checkSum = 0xA5;  // the sync byte's value seeds the check sum
    encoder.writeBit(0);
    encoder.writer.writeByte(0xA5);
    encoder.writeBit(1);
}

// Every pair but the last, all data bytes.
void writeDataPairs(TapeEncoder& encoder, const Load& load, const TapeLayout& layout)
{
    const unsigned char* data = load.data;
    for (int k = 0; k + 1 < layout.pairs; ++k) {
        if (layout.plain())
            encoder.writeBytePair(0, data[2 * k], data[2 * k + 1]);
        else
            encoder.writeInterleavedPair(0, data[k], data[layout.half + k]);
    }
}

// The last pair carries the check sum computed from the bytes written; a
// stored check sum that differs is reported and replaced. Only a format-3
// pair that is right goes out as stored, with whatever filler it holds.
void writeLastPair(TapeEncoder& encoder, const Load& load, const TapeLayout& layout, int verbosity)
{
    const unsigned char* data = load.data;
    const int k = layout.pairs - 1;
    const bool odd = layout.tapeBytes % 2 == 1;  // (check sum, filler), else (data, check sum)
    const int mode = odd ? 1 : 0;

    // Register forms of the stored pair. Only what is used is read: for an
    // odd number of plain or format-2 tape bytes the pair is not stored.
    unsigned char first = 0;
    unsigned char second = 0;
    if (layout.format == 3 || !odd) {
        if (layout.plain())
            first = reverseBits(data[2 * k]);
        else
            interleaveBits(data[k], data[layout.half + k], &first, &second);
    }

    auto computed = static_cast<unsigned char>(0xFF - encoder.checkSum);
    if (!odd)
        computed = static_cast<unsigned char>(computed - reverseBits(first));
    unsigned char stored = load.getCheckSum();
    if (layout.format == 3)
        stored = reverseBits(odd ? first : second);

    if (computed == stored) {
        if (verbosity != 0)
            std::printf("    Checksum %x is OK!\n", stored);
    } else {
        std::fflush(stdout);
        std::fprintf(stderr, "Calculated Checksum = %x - Read Checksum = %x\n", computed, stored);
        std::fputs("Repairing checksum\n", stderr);
    }

    if (computed == stored && layout.format == 3) {
        encoder.writeInterleavedPair(mode, data[k], data[layout.half + k]);
        return;
    }
    // The pair rebuilt around the computed check sum, in register form.
    const unsigned char p1 = odd ? reverseBits(computed) : first;
    const unsigned char p2 = odd ? 0xFF : reverseBits(computed);
    if (layout.plain()) {
        encoder.writeBytePair(mode, reverseBits(p1), reverseBits(p2));
    } else {
        unsigned char x = 0;
        unsigned char y = 0;
        interleaveBits(p1, p2, &x, &y);
        encoder.writeInterleavedPair(mode, x, y);
    }
}

}  // namespace

std::string MarbekFile::wavFileName(const char* outputName)
{
    // A trailing ".wav" in any case is cut and put back, so "song",
    // "song.wav" and "song.WAV" all write song.wav.
    if (std::strlen(outputName) > maxOutputNameLength)
        fatalStop("Output .wav filename is longer than 255 characters\n");
    char stem[textSize];
    std::strcpy(stem, outputName);
    stripExtension(stem, ".wav");
    if (std::strlen(stem) + 4 > maxOutputNameLength)
        fatalStop("Output .wav filename is longer than 255 characters\n");
    return std::string(stem) + ".wav";
}

void MarbekFile::writeWav(const char* outputName, int rate, int bits, int channelCount)
{
    const std::string wavName = wavFileName(outputName);

    sampleRate = rate;
    bitsPerSample = bits;
    channels = channelCount;
    checkByteCounts(loads);
    if (const double bytesPerSecond = bytesPerSecondOf(rate, bits, channelCount); bytesPerSecond > 0)
        checkRecordingLength(loads, bytesPerSecond);

    TapeWriter& writer = tapeEncoder.writer;
    auto openOutputFile = [&] {
        writer.openOutput(wavName.c_str(), sampleRate, bitsPerSample, channels);
        if (verbosity != 0) {
            std::printf("Creating audio file %s\n", wavName.c_str());
            std::fflush(stdout);
        }
    };
    // A load file without loads still gets its (empty) recording, so the
    // caller's report of success is true.
    if (loads.empty())
        openOutputFile();

    char bitmapName[textSize];
    getBitmapFileName(bitmapName);

    const int loadCount = static_cast<int>(loads.size());
    for (int i = 1; i <= loadCount; ++i) {
        // Work on a copy and rotate the list, so the loads themselves are
        // never changed and end in their original order.
        Load work = loads.front();
        loads.pop_front();
        loads.push_back(work);
        const TapeLayout layout(work);

        if (i == 1 && layout.format == 2 && bitmapName[0] != '\0')
            putScreenPicture(work, layout.half, bitmapName);
        if (i == 1)
            openOutputFile();
        if (verbosity != 0) {
            std::printf("  Processing load %d\n", i);
            std::fflush(stdout);
        }

        WavTimer timer;
        timer.attach(writer);
        writeToneFor(tapeEncoder, timer, work.getHeaderLength());
        writeSync(tapeEncoder);
        writeDataPairs(tapeEncoder, work, layout);
        if (layout.pairs > 0)
            writeLastPair(tapeEncoder, work, layout, verbosity);
        writeToneFor(tapeEncoder, timer, work.getFooterLength());
        writer.writeSilence(work.getGapLength());
    }
    // The recording is complete, its sizes patched and in place under its
    // name before success is told.
    writer.close();
}
