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
#include "loadfile/Fatal.h"
#include "loadfile/MarbekFile.h"
#include "platform/image/CImage.h"
#include "tape/WavTimer.h"

namespace {

constexpr int screenWidthBytes = 20;  // 160 pixels, 8 to a byte
constexpr int screenRows = 90;

// The pixels of a screen byte, left to right, land in these bits: the order
// in which the machine's display logic shifts a byte out.
constexpr unsigned char pixelMasks[8] = {0x80, 0x20, 0x08, 0x02, 0x40, 0x10, 0x04, 0x01};

// Longest output name, "%s.wav" included, that the 256-byte name buffers hold.
constexpr std::size_t maxOutputNameLength = MarbekFile::textSize - 1;

void writeToneFor(TapeEncoder& encoder, WavTimer& timer, double seconds)
{
    timer.markHere();
    while (seconds > timer.currentTime())
        encoder.writeBit(1);
}

// Every load must fit its pairs inside the data area; a count the reader
// took from a file unchecked is refused before any file is created.
void checkByteCounts(std::deque<Load>& loads)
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

}  // namespace

void MarbekFile::writeWav(const char* outputName, int rate, int bits, int channelCount)
{
    // Output name: a trailing ".wav" in any case is cut and put back, so
    // "song", "song.wav" and "song.WAV" all write song.wav.
    if (std::strlen(outputName) > maxOutputNameLength)
        fatalStop("Output .wav filename is longer than 255 characters\n");
    char stem[textSize];
    std::strcpy(stem, outputName);
    stripExtension(stem, ".wav");
    if (std::strlen(stem) + 4 > maxOutputNameLength)
        fatalStop("Output .wav filename is longer than 255 characters\n");
    const std::string wavName = std::string(stem) + ".wav";

    sampleRate = rate;
    bitsPerSample = bits;
    channels = channelCount;
    checkByteCounts(loads);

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

        const int format = work.getFormat();
        const int n = work.getByteCount();
        const int tapeBytes = format == 3 ? n : n + 1;
        const int pairs = (tapeBytes + 1) / 2;
        const int half = (n + 1) / 2;
        const bool plain = format == 1;
        unsigned char* data = work.data;

        if (i == 1 && format == 2 && bitmapName[0] != '\0')
            putScreenPicture(work, half, bitmapName);
        if (i == 1)
            openOutputFile();
        if (verbosity != 0) {
            std::printf("  Processing load %d\n", i);
            std::fflush(stdout);
        }

        WavTimer timer;
        timer.attach(writer);
        writeToneFor(tapeEncoder, timer, work.getHeaderLength());

        writer.checkSum = 0;
        tapeEncoder.checkSum = 0xA5;
        tapeEncoder.writeBit(0);
        writer.writeByte(0xA5);
        tapeEncoder.writeBit(1);

        for (int k = 0; k + 1 < pairs; ++k) {
            if (plain)
                tapeEncoder.writeBytePair(0, data[2 * k], data[2 * k + 1]);
            else
                tapeEncoder.writeInterleavedPair(0, data[k], data[half + k]);
        }

        if (pairs > 0) {
            const int k = pairs - 1;
            const bool odd = tapeBytes % 2 == 1;
            const int mode = odd ? 1 : 0;

            // Register forms of the stored last pair. Only what is used is
            // read: for an even count of plain or format-2 bytes the pair
            // beyond the data is never stored.
            unsigned char first = 0;
            unsigned char second = 0;
            if (format == 3 || !odd) {
                if (plain)
                    first = reverseBits(data[2 * k]);
                else
                    interleaveBits(data[k], data[half + k], &first, &second);
            }

            auto computed = static_cast<unsigned char>(0xFF - tapeEncoder.checkSum);
            if (!odd)
                computed = static_cast<unsigned char>(computed - reverseBits(first));
            unsigned char stored = work.getCheckSum();
            if (format == 3)
                stored = reverseBits(odd ? first : second);

            if (computed == stored) {
                if (verbosity != 0)
                    std::printf("    Checksum %x is OK!\n", stored);
            } else {
                std::fflush(stdout);
                std::fprintf(stderr, "Calculated Checksum = %x - Read Checksum = %x\n", computed,
                             stored);
                std::fputs("Repairing checksum\n", stderr);
            }

            if (computed != stored || format != 3) {
                // Rebuild the pair around the computed check sum; formats 1
                // and 2 always take the filler 0xFF.
                unsigned char p1 = odd ? reverseBits(computed) : first;
                unsigned char p2 = odd ? 0xFF : reverseBits(computed);
                if (plain) {
                    tapeEncoder.writeBytePair(mode, reverseBits(p1), reverseBits(p2));
                } else {
                    unsigned char x = 0;
                    unsigned char y = 0;
                    interleaveBits(p1, p2, &x, &y);
                    tapeEncoder.writeInterleavedPair(mode, x, y);
                }
            } else {
                tapeEncoder.writeInterleavedPair(mode, data[k], data[half + k]);
            }
        }

        writeToneFor(tapeEncoder, timer, work.getFooterLength());
        writer.writeSilence(work.getGapLength());
    }
}
