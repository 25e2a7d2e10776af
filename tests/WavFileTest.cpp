/*
 * Exercises WavFile as a writer and a reader of RIFF/WAVE recordings, and WavTimer, which turns a
 * file's byte position into seconds. Writing tests open an output, feed it levels or silence,
 * close it, and compare the bytes on disk with headers and sample values worked out by hand.
 * Reading tests build files from waveHeader or WaveEncodings pieces, open them, and step the
 * public position field through readSample or readByte. Most tests run inside a ScratchFolder, so
 * plain relative names land in a fresh folder, and the death tests expect exit code 1 with an
 * exact message.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "loadfile/Error.h"
#include "tape/WavFile.h"
#include "tape/WavTimer.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RecordingHooks.h"
#include "tests/support/RunAsAProgram.h"
#include "tests/support/FolderEntries.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavBytes.h"
#include "tests/support/WaveEncodings.h"

namespace {

// Reads a little-endian 32-bit value at byte offset at, so at + 3 must lie inside bytes. The top
// byte is widened before its shift of 24, so a byte of 0x80 or more does not shift into the sign
// bit of an int.
std::uint32_t longAt(const std::vector<unsigned char>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A file of the header and the data bytes; returns its name.
std::string writeWave(const char* name, std::vector<unsigned char> header,
                      const std::vector<unsigned char>& data)
{
    // header is taken by value, so appending the data here leaves the caller's vector unchanged.
    header.insert(header.end(), data.begin(), data.end());
    writeFile(name, header);
    return name;
}

std::string progress(double position, double duration)
{
    char text[80];
    // Builds the text RecordingHooks records for a progress report. %g keeps six significant
    // digits, so expected and recorded reports match on those digits, not on the exact doubles.
    std::snprintf(text, sizeof text, "updateProgress %g %g", position, duration);
    return text;
}

// ------------------------------------------------------------------ writing

TEST(WavFileWriting, HeaderOfBothExampleParameterSets)
{
    ScratchFolder folder;
    // bytes24to35 holds the sample rate, the byte rate, the block align and the bits per sample,
    // each little-endian. For example, 44100 is 0xAC44, and its byte rate of 44100 x 16 / 8 x 2 =
    // 176400 is 0x02B110.
    const struct {
        int rate, bits, channels;
        std::vector<unsigned char> bytes24to35;
    } cases[] = {
        {22050, 8, 1, {0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 0x01, 0, 0x08, 0}},
        {44100, 16, 2, {0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0, 0x04, 0, 0x10, 0}},
    };
    for (const auto& c : cases) {
        WavFile wav;
        wav.openOutput("out.wav", c.rate, c.bits, c.channels);
        // For 22050 Hz, 8 bits and mono this is 22050; for 44100 Hz, 16 bits and stereo it is
        // 176400.
        EXPECT_EQ(wav.bytesPerSecond, c.rate * c.bits / 8 * c.channels);
        wav.closeOutput();

        // This is an empty recording: the RIFF size of 36 counts the header after its first eight
        // bytes, and the data size at offset 40 stays 0.
        std::vector<unsigned char> expected = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E',
                                               'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
        // The channel count is a little-endian 16-bit value at offset 22.
        expected.push_back(static_cast<unsigned char>(c.channels));
        expected.push_back(0);
        expected.insert(expected.end(), c.bytes24to35.begin(), c.bytes24to35.end());
        expected.insert(expected.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
        EXPECT_EQ(readBytes("out.wav"), expected) << c.rate;
    }
}

TEST(WavFileWriting, CloseOutputPatchesBothSizesOnce)
{
    ScratchFolder folder;
    WavFile wav;
    wav.openOutput("out.wav", 22050, 8, 1);
    // More than the writer buffers at a time.
    const int count = 150001;
    // Alternating -100 and 100 gives the 8-bit bytes 0x00 and 0xF2, as traced in
    // LevelsBecomeBytesAtVolume95.
    for (int i = 0; i < count; ++i)
        wav.writeSample(i % 2 == 0 ? -100 : 100);
    // Each sample is one byte at 8-bit mono, counted on from the 44-byte header.
    EXPECT_EQ(wav.writePosition(), 44 + count);
    wav.closeOutput();
    // Closing resets mode to 0, so the second close finds nothing open.
    EXPECT_EQ(wav.mode, 0);
    testing::internal::CaptureStderr();
    wav.closeOutput();  // no longer open: silently nothing
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    std::vector<unsigned char> bytes = readBytes("out.wav");
    ASSERT_EQ(bytes.size(), 44u + count);
    // The data size at 40 is the sample byte count; the RIFF size at 4 adds the 36 header bytes
    // that follow it.
    EXPECT_EQ(longAt(bytes, 40), static_cast<std::uint32_t>(count));
    EXPECT_EQ(longAt(bytes, 4), static_cast<std::uint32_t>(count + 36));
    EXPECT_EQ(bytes[44], 0x00);
    EXPECT_EQ(bytes[45], 0xF2);
    // Index 150000 is even, so the last sample is -100.
    EXPECT_EQ(bytes.back(), 0x00);
}

// The recording is written beside its name, hidden, and takes the name only
// when it is closed: an earlier file stays byte for byte until then, and for
// good when the output is never closed.
TEST(WavFileWriting, OnlyAClosedOutputTakesItsName)
{
    ScratchFolder folder;
    // This file is already under the name; it must stay untouched until an output is closed.
    writeFile("out.wav", std::string("keep\n"));
    {
        WavFile wav;
        wav.openOutput("out.wav", 22050, 16, 1);
        // 100000 16-bit samples make 200000 data bytes.
        for (int i = 0; i < 100000; ++i)  // more than the writer buffers
            wav.writeSample(0);
        const std::vector<std::string> entries = folderEntries();
        // The hidden name is expected first, then out.wav.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].substr(0, 9), ".out.wav.");
        EXPECT_EQ(entries[0].size(), 15u);  // ".out.wav." and six characters
        EXPECT_EQ(entries[1], "out.wav");
        EXPECT_EQ(readFile("out.wav"), "keep\n");
    }
    // Leaving the scope destroys the unclosed writer: the hidden file is gone and the old out.wav
    // is kept.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(readFile("out.wav"), "keep\n");

    WavFile wav;
    wav.openOutput("out.wav", 22050, 16, 1);
    wav.writeSample(0);
    wav.closeOutput();
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"out.wav"});
    // This is 44 header bytes plus one 16-bit sample.
    EXPECT_EQ(readBytes("out.wav").size(), 46u);
}

// The finished file has the permissions of one the process created itself.
TEST(WavFileWriting, FinishedFileHasTheUsualPermissions)
{
    ScratchFolder folder;
    // Each mask is set before the output opens and restored after it closes, so only the finished
    // file is made under it.
    for (mode_t mask : {022, 002, 077}) {
        const mode_t previous = umask(mask);
        WavFile wav;
        wav.openOutput("out.wav", 22050, 8, 1);
        wav.closeOutput();
        umask(previous);
        struct stat status;
        ASSERT_EQ(stat("out.wav", &status), 0);
        // For example, mask 022 gives 0644, 002 gives 0664 and 077 gives 0600.
        EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    }
}

// A write that fails part-way (here a file-size limit, as a full disk would)
// ends with one line naming the recording; as the fault unwinds, the part
// written goes, and an earlier file of that name stays byte for byte.
TEST(WavFileWritingDeathTest, AFailedWriteLeavesTheEarlierFile)
{
    ScratchFolder folder;
    writeFile("out.wav", std::string("keep\n"));
    for (bool closing : {false, true}) {
        EXPECT_EXIT(runAsAProgram([closing] {
                        // The file size is capped at 1000 bytes, so a write past it fails with
                        // EFBIG.
                        FileSizeLimit limit(1000);
                        WavFile wav;
                        wav.openOutput("out.wav", 22050, 8, 1);
                        // 100000 samples pass the limit while writing. 990 samples make 1034
                        // bytes, which pass it only when closeOutput writes the last of them.
                        for (int i = 0; i < (closing ? 990 : 100000); ++i)
                            wav.writeSample(0);
                        wav.closeOutput();  // the last bytes fail only here
                    }),
            testing::ExitedWithCode(1), exactly("Unable to write out.wav: " + reason(EFBIG) + "\n"))
            << closing;
        // After either exit, only out.wav with its earlier text remains.
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"out.wav"});
        EXPECT_EQ(readFile("out.wav"), "keep\n");
    }
}

TEST(WavFileWriting, LevelsBecomeBytesAtVolume95)
{
    ScratchFolder folder;
    // -150 and 130 lie outside -100..100 and come out as the bytes of -100 and 100.
    const int levels[] = {-100, 0, 100, -150, 130, 50};
    // Using the formula below: 100 gives 200 x 255 / 200 = 255, x 0.95 = 242.25, byte 0xF2. 0
    // gives 127, x 0.95 = 120.65, byte 0x78. -100 gives 0.
    const std::vector<unsigned char> eightBit = {0x00, 0x78, 0xF2, 0x00, 0xF2, 0xB5};
    // 50: 8 bits 150 * 255 / 200 = 191, * 0.95 = 181.45; 16 bits
    // 150 * 65535 / 200 = 49151, * 0.95 - 32768 = 13925.45.
    const std::vector<unsigned char> sixteenBit = {0x00, 0x80, 0x99, 0xF9, 0x32, 0x73,
                                                   0x00, 0x80, 0x32, 0x73, 0x65, 0x36};
    // The 16-bit values are little-endian. -100 is -32768 (0x8000). 0 is 32767 x 0.95 - 32768 =
    // -1639.35, kept as -1639 (0xF999). 100 is 65535 x 0.95 - 32768 = 29490.25, kept as 29490
    // (0x7332).
    const struct {
        int bits;
        std::vector<unsigned char> data;
    } cases[] = {{8, eightBit}, {16, sixteenBit}};
    for (const auto& c : cases) {
        {
            WavFile wav;
            wav.openOutput("out.wav", 22050, c.bits, 1);
            for (int level : levels)
                wav.writeSample(level);
            wav.closeOutput();
        }
        std::vector<unsigned char> bytes = readBytes("out.wav");
        // Only the bytes after the 44-byte header are compared.
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 44, bytes.end()), c.data) << c.bits;
    }
}

TEST(WavFileWriting, SilenceFillsWholeChannelValues)
{
    ScratchFolder folder;
    // bytes is the expected data length: seconds times the sample rate, cut down to whole sample
    // values and then multiplied by the bytes per value. 0.0001 s at 22050 Hz is 2.205 samples, so
    // two 16-bit values make 4 bytes; zero and negative lengths write nothing.
    const struct {
        int rate, bits, channels;
        double seconds;
        size_t bytes;
    } cases[] = {
        {22050, 8, 1, 0.5, 11025},  {22050, 16, 1, 0.5, 22050}, {44100, 8, 2, 0.5, 44100},
        {44100, 16, 2, 0.5, 88200}, {22050, 16, 1, 0.0001, 4},  {22050, 8, 1, 0, 0},
        {22050, 8, 1, -1, 0},
    };
    for (const auto& c : cases) {
        {
            WavFile wav;
            wav.openOutput("out.wav", c.rate, c.bits, c.channels);
            wav.writeSilence(c.seconds);
            wav.closeOutput();
        }
        std::vector<unsigned char> bytes = readBytes("out.wav");
        ASSERT_EQ(bytes.size() - 44, c.bytes) << c.rate << " " << c.bits << " " << c.channels;
        for (size_t i = 44; i < bytes.size(); ++i)
            ASSERT_EQ(bytes[i], c.bits == 8 ? 0x78 : (i % 2 == 0 ? 0x99 : 0xF9)) << i;
    }
}

TEST(WavFileWritingDeathTest, RefusedParametersLeaveTheFolderAsItWas)
{
    ScratchFolder folder;
    writeFile("kept.wav", std::string("keep\n"));
    const struct {
        const char* name;
        int rate, bits, channels;
        const char* message;
    } cases[] = {
        {"bits.wav", 22050, 12, 1, "Only 8 and 16 bits per sample supported\n"},
        {"rate.wav", 48000, 8, 1, "Only 22050 and 44100 sample rates supported\n"},
        {"channels.wav", 44100, 16, 3, "Only 1 and 2 channel .wav files supported\n"},
        {"kept.wav", 44100, 24, 2, "Only 8 and 16 bits per sample supported\n"},
    };
    for (const auto& c : cases) {
        WavFile wav;
        // unsupportedFormat returns the message openOutput exits with, and an empty string for a
        // supported set.
        EXPECT_EQ(WavFile::unsupportedFormat(c.rate, c.bits, c.channels), c.message);
        EXPECT_EXIT(wav.openOutput(c.name, c.rate, c.bits, c.channels),
                    testing::ExitedWithCode(1), exactly(c.message));
        // This is checked after every case, including the last, which names kept.wav itself: a
        // refused open creates nothing and leaves an existing file alone.
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"kept.wav"}) << c.name;
        EXPECT_EQ(readFile("kept.wav"), "keep\n");
    }
    EXPECT_EQ(WavFile::unsupportedFormat(44100, 16, 2), "");
}

TEST(WavFileWritingDeathTest, MisuseStopsWithItsMessage)
{
    ScratchFolder folder;
    WavFile closed;
    // closed was never opened, so writing to it exits.
    EXPECT_EXIT(closed.writeSample(0), testing::ExitedWithCode(1),
                exactly("Can not write to .wav file\n"));
    EXPECT_EXIT(closed.openOutput("no/such/folder.wav", 22050, 8, 1), testing::ExitedWithCode(1),
                exactly("Unable to open no/such/folder.wav: " + reason(ENOENT) + "\n"));
    // A name that a plain open could not write is refused the same way,
    // though the finished file would be put in place by a rename.
    std::filesystem::create_directory("folder.wav");
    EXPECT_EXIT(closed.openOutput("folder.wav", 22050, 8, 1), testing::ExitedWithCode(1),
                exactly("Unable to open folder.wav: " + reason(EISDIR) + "\n"));
    // Root is not held back by file permissions, so the read-only case runs only for other users.
    if (geteuid() != 0) {
        writeFile("locked.wav", std::string("keep\n"));
        // The owner may read but not write.
        std::filesystem::permissions("locked.wav", std::filesystem::perms::owner_read);
        EXPECT_EXIT(closed.openOutput("locked.wav", 22050, 8, 1), testing::ExitedWithCode(1),
                    exactly("Unable to open locked.wav: " + reason(EACCES) + "\n"));
    }

    WavFile open;
    open.openOutput("out.wav", 22050, 8, 1);
    // A second open while an output is open is refused, whatever the name.
    EXPECT_EXIT(open.openOutput("other.wav", 22050, 8, 1), testing::ExitedWithCode(1),
                exactly("Wav file already open for output\n"));
    // An output cannot be read from.
    EXPECT_EXIT(open.readSample(), testing::ExitedWithCode(1),
                exactly("Can not read from .wav file\n"));
}

TEST(WavFileWriting, CloseOutputRefusesAnOutputNotMarkedForWriting)
{
    ScratchFolder folder;
    WavFile wav;
    wav.openOutput("out.wav", 22050, 8, 1);
    // closeOutput does not accept mode 1: it prints to stderr and returns instead of exiting.
    wav.mode = 1;
    testing::internal::CaptureStderr();
    wav.closeOutput();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can not close output wav file\n");
    // With mode 2 the close goes through. No sample was written, so the data size at offset 40 is
    // 0.
    wav.mode = 2;
    wav.closeOutput();
    EXPECT_EQ(longAt(readBytes("out.wav"), 40), 0u);
}

// ------------------------------------------------------------------ reading

TEST(WavFileReading, EightBitLevels)
{
    ScratchFolder folder;
    std::vector<unsigned char> data;
    // The data holds one byte of each value from 0 to 255.
    for (int b = 0; b < 256; ++b)
        data.push_back(static_cast<unsigned char>(b));
    WavFile wav;
    wav.openInput(writeWave("in.wav", waveHeader(22050, 8, 1, 256), data).c_str());
    // This puts the read position at the first data byte, just past the 44-byte header.
    wav.position = 44;
    std::vector<int> levels;
    for (int b = 0; b < 256; ++b)
        levels.push_back(wav.readSample());
    // Each 8-bit read moves position on by one byte.
    EXPECT_EQ(wav.position, 300);

    // Each row pairs a byte with its level, (b - 128) / 128 x 100 truncated toward zero. So 127
    // gives -0.78 and 129 gives 0.78, both 0, and 255 gives 99.2, so 99.
    const int table[][2] = {{0, -100}, {1, -99}, {127, 0}, {128, 0}, {129, 0}, {255, 99}};
    for (const auto& row : table)
        EXPECT_EQ(levels[row[0]], row[1]) << row[0];
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(levels[b], static_cast<int>((b - 128) / 128.0 * 100)) << b;
}

TEST(WavFileReading, SixteenBitLevels)
{
    ScratchFolder folder;
    std::vector<unsigned char> data;
    // The data holds every 16-bit value from -32768 to 32767, low byte first.
    for (int v = -32768; v <= 32767; ++v) {
        data.push_back(static_cast<unsigned char>(v & 0xFF));
        data.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
    WavFile wav;
    wav.openInput(writeWave("in.wav", waveHeader(22050, 16, 1, 131072), data).c_str());
    wav.position = 44;
    std::vector<int> levels;
    for (int v = -32768; v <= 32767; ++v)
        levels.push_back(wav.readSample());
    // Each 16-bit read moves position on by two bytes.
    EXPECT_EQ(wav.position, 44 + 131072);

    // Negative values divide by 32768 and the others by 32767, so both ends reach 100. -328 gives
    // -1.0009, so -1; -327 gives -0.998, so 0; 328 gives 1.001, so 1.
    const int table[][2] = {{-32768, -100}, {-328, -1}, {-327, 0}, {0, 0},
                            {327, 0},       {328, 1},   {32767, 100}};
    for (const auto& row : table)
        EXPECT_EQ(levels[row[0] + 32768], row[1]) << row[0];
    for (int v = -32768; v <= 32767; ++v) {
        const double r = v >= 0 ? v / 32767.0 * 100 : v / 32768.0 * 100;
        ASSERT_EQ(levels[v + 32768], static_cast<int>(r)) << v;
    }
}

// A file whose values the reader would not read right is refused when it is
// opened, with what is wrong, rather than decoded as a tape without a signal.
TEST(WavFileReadingDeathTest, FilesNotReadRightAreRefusedWithWhatIsWrong)
{
    ScratchFolder folder;
    using Bytes = std::vector<unsigned char>;
    // pcm is a valid 16-bit mono header whose bytes the cases patch.
    const Bytes pcm = waveHeader(22050, 16, 1, 4);
    // with copies pcm and overwrites single bytes by offset: 8-11 the WAVE id, 20 the format tag,
    // 22 the channel count, 28-29 the byte rate, 32 the block align and 34 the bits per sample.
    auto with = [&pcm](std::initializer_list<std::pair<size_t, unsigned char>> changes) {
        Bytes bytes = pcm;
        for (const auto& [at, value] : changes)
            bytes[at] = value;
        return bytes;
    };
    // RIFF, WAVE and a fmt chunk of 16 bytes, without a data chunk.
    const Bytes formatOnly(pcm.begin(), pcm.begin() + 36);
    Bytes listThenEnd = formatOnly;
    listThenEnd.insert(listThenEnd.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    const Bytes dataOnly = {'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'A', 'V', 'E',
                            'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4};
    Bytes shortFormat = pcm;
    // The fmt size becomes 14 and the two bytes of bits per sample are removed, so everything
    // after them moves up.
    shortFormat[16] = 14;
    shortFormat.erase(shortFormat.begin() + 34, shortFormat.begin() + 36);
    Bytes shortExtensible = waveHeader(22050, 16, 1, 4);
    // Format tag 0xFFFE, the extensible tag, sits in a 16-byte fmt chunk that has no extension.
    shortExtensible[20] = 0xFE;
    shortExtensible[21] = 0xFF;
    using WaveEncodings::Encoding;
    const Bytes data = WaveEncodings::chunk("data", {0, 0, 0, 0});
    // file builds a RIFF of one fmt chunk for the encoding and a 4-byte data chunk.
    auto file = [&data](std::uint32_t rate, int channels, const Encoding& e, int validBits = 0) {
        return WaveEncodings::riff({WaveEncodings::formatChunk(rate, channels, e, validBits), data});
    };
    const Encoding pcm16{"", 1, 16, false};
    Bytes unknownSubformat = file(22050, 1, {"", 1, 16, true});
    unknownSubformat[20 + 26] ^= 0x01;  // a byte of the GUID's fixed part
    Bytes floatAlign = file(22050, 1, {"", 3, 64, false});
    // A 64-bit floating-point mono value needs block align 8; offset 32 is set to 4.
    floatAlign[32] = 4;
    // This text does not begin with RIFF.
    const std::string text = "10 PRINT \"HELLO\"\n20 GOTO 10\n this is no recording\n";
    // Each message follows the prefix "Unsupported .wav file x.wav: ". In the byte rate case,
    // bytes 28-29 become 0xAC10, which is 44048, against 22050 x 2 = 44100.
    const struct {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"text", Bytes(text.begin(), text.end()), "not a RIFF/WAVE file"},
        {"RIFF of another kind", with({{8, 'A'}, {9, 'V'}, {10, 'I'}, {11, ' '}}),
         "not a RIFF/WAVE file"},
        {"no fmt chunk", dataOnly, "no fmt chunk"},
        {"no data chunk", formatOnly, "no data chunk"},
        {"no data chunk after another chunk", listThenEnd, "no data chunk"},
        {"short fmt chunk", shortFormat, "a fmt chunk of only 14 bytes"},
        {"ADPCM", with({{20, 2}}), "format 2, not PCM or floating point"},
        {"A-law", file(8000, 1, {"", 6, 8, false}), "format 6, not PCM or floating point"},
        {"mu-law", file(8000, 1, {"", 7, 8, false}), "format 7, not PCM or floating point"},
        {"extensible ADPCM", file(22050, 1, {"", 2, 16, true}),
         "extensible format of subformat 2, not PCM or floating point"},
        {"extensible of another kind", unknownSubformat,
         "extensible format of an unknown subformat"},
        {"short extensible fmt chunk", shortExtensible, "an extensible fmt chunk of only 16 bytes"},
        {"no channels", with({{22, 0}, {32, 0}}), "0 channels"},
        {"three channels", file(22050, 3, pcm16), "3 channels, not 1 or 2"},
        {"six channels, extensible", file(48000, 6, {"", 1, 24, true}),
         "6 channels, not 1 or 2"},
        {"12 bits", with({{34, 12}}), "12 bits per sample"},
        {"20 bits, extensible", file(22050, 1, {"", 1, 20, true}), "20 bits per sample"},
        {"16-bit floating point", file(22050, 1, {"", 3, 16, false}),
         "16 bits per floating-point sample"},
        {"more valid bits than the value holds", file(22050, 1, {"", 1, 16, true}, 24),
         "24 valid bits in values of 16 bits"},
        {"floating-point block align", floatAlign,
         "block align 4 for 1 channel of 64 bits, not 8"},
        {"sample rate beyond the byte count", file(3000000000, 1, {"", 1, 8, false}),
         "a sample rate of 3000000000, too high"},
        {"block align", with({{32, 3}}), "block align 3 for 1 channel of 16 bits, not 2"},
        {"stereo block align", with({{22, 2}}), "block align 2 for 2 channels of 16 bits, not 4"},
        {"byte rate", with({{28, 0x10}, {29, 0xAC}}),
         "44048 bytes per second for 22050 samples a second of 2 bytes, not 44100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites x.wav with its own bytes.
        writeFile("x.wav", c.bytes);
        WavFile wav;
        EXPECT_EXIT(wav.openInput("x.wav"), testing::ExitedWithCode(1),
                    exactly(std::string("Unsupported .wav file x.wav: ") + c.message + "\n"));
    }
}

// The chunks are found wherever they are: another chunk (of odd size, with
// its pad byte) between fmt and data leaves the format and the data length
// as they are.
TEST(WavFileReading, ChunksBetweenFormatAndDataArePassedOver)
{
    ScratchFolder folder;
    // The header claims 6 data bytes, 8-bit mono.
    std::vector<unsigned char> header = waveHeader(22050, 8, 1, 6);
    // A LIST chunk of 5 bytes, INFO then x, plus its pad byte 0: 14 bytes inserted after the fmt
    // chunk and before data.
    header.insert(header.begin() + 36,
                  {'L', 'I', 'S', 'T', 5, 0, 0, 0, 'I', 'N', 'F', 'O', 'x', 0});
    WavFile wav;
    wav.openInput(writeWave("in.wav", header, {1, 2, 3, 4, 5, 6}).c_str());
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.bitsPerSample, 8);
    EXPECT_EQ(wav.bytesPerSecond, 22050);
    // The claimed length of 6 and the bytes present agree.
    EXPECT_EQ(wav.dataLength, 6);
}

// The fmt and data chunks come in either order, and an odd-sized chunk
// written without its pad byte (some editors leave it out) is passed over
// where the next id begins one byte early: each file reads as the usual
// one, to the byte. A file with its pad bytes reads as written, even where
// the byte after an odd chunk could begin an id.
TEST(WavFileReading, ChunksInAnyOrderAndOddChunksWithoutTheirPad)
{
    ScratchFolder folder;
    using WaveEncodings::Bytes;
    using WaveEncodings::chunk;
    const WaveEncodings::Encoding pcm16{"", 1, 16, false};
    // These 8 bytes are four 16-bit values.
    const Bytes samples = {1, 2, 3, 4, 5, 6, 0x81, 0x82};
    const Bytes format = WaveEncodings::formatChunk(22050, 1, pcm16);
    const Bytes data = chunk("data", samples);
    // unpadded drops the last byte chunk produced, which is the pad of an odd body.
    auto unpadded = [](const char* id, const Bytes& body) {
        Bytes bytes = chunk(id, body);
        bytes.pop_back();
        return bytes;
    };
    // Seven bytes make an odd data chunk.
    const Bytes oddData = {1, 2, 3, 4, 5, 6, 0x81};
    Bytes letterPad = unpadded("LIST", {'I', 'N', 'F'});
    letterPad.push_back('x');  // "xdat" one byte early, "data" behind the pad
    const struct {
        const char* what;
        Bytes file;
        Bytes seen;
    } cases[] = {
        {"fmt after data", WaveEncodings::riff({data, format}), samples},
        {"fmt after data and another chunk",
         WaveEncodings::riff({chunk("LIST", {'I', 'N', 'F', 'O'}), data, chunk("junk", {0}), format}),
         samples},
        {"an odd chunk without its pad before data",
         WaveEncodings::riff({format, unpadded("LIST", {'I', 'N', 'F'}), data}), samples},
        {"an odd chunk without its pad before fmt",
         WaveEncodings::riff({unpadded("junk", {7}), format, data}), samples},
        {"odd data without its pad before fmt", WaveEncodings::riff({unpadded("data", oddData), format}),
         oddData},
        {"an odd chunk with a pad byte that could begin an id",
         WaveEncodings::riff({format, letterPad, data}), samples},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("in.wav", c.file);
        WavFile wav;
        wav.openInput("in.wav");
        EXPECT_EQ(wav.bitsPerSample, 16);
        // For 16-bit mono, this is 22050 x 2.
        EXPECT_EQ(wav.bytesPerSecond, 44100);
        EXPECT_EQ(wav.dataLength, static_cast<double>(c.seen.size()));
        Bytes seen;
        // readByte addresses the data as if it began at headerSize, wherever the data chunk lies
        // in the file. Reading on until endOfFile collects every data byte in order.
        try {
            for (double at = WavFile::headerSize;; ++at)
                seen.push_back(wav.readByte(at));
        } catch (const Error::endOfFile&) {
        }
        EXPECT_EQ(seen, c.seen);
    }
}

// A header that claims more data than the file holds (a recording cut short)
// gives the length of the samples there are, and so the duration and every
// progress report; one that claims less keeps its claim.
TEST(WavFileReading, DataLengthIsWhatTheFileHolds)
{
    ScratchFolder folder;
    // length is the smaller of claimed and present. Claimed 60000 with 10000 present gives 10000,
    // claimed 5000 gives 5000, and claimed 0 gives 0.
    const struct {
        std::uint32_t claimed;
        std::size_t present;
        double length;
    } cases[] = {
        {60000, 10000, 10000}, {0xFFFFFFFF, 10000, 10000}, {10000, 10000, 10000},
        {5000, 10000, 5000},   {0, 10000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claimed);
        // The recorded calls are cleared, so only this open's report is compared.
        RecordingHooks::clear();
        WavFile wav;
        wav.openInput(writeWave("in.wav", waveHeader(22050, 8, 1, c.claimed),
                                std::vector<unsigned char>(c.present, 128))
                          .c_str());
        EXPECT_EQ(wav.dataLength, c.length);
        EXPECT_EQ(wav.duration, c.length / 22050);
        // The open makes exactly one progress report, at the time of one byte, 1/22050, with the
        // duration taken from the corrected length.
        EXPECT_EQ(RecordingHooks::calls(),
                  std::vector<std::string>{progress(1.0 / 22050, c.length / 22050)});
    }
}

TEST(WavFileReading, FileOfOneBlockEndsWithoutLoadingAnother)
{
    ScratchFolder folder;
    RecordingHooks::clear();
    // With the header, the data fills exactly one block, so the file is blockSize bytes long.
    std::vector<unsigned char> data(WavFile::blockSize - 44);
    // The cast keeps i x 7 modulo 256, so the bytes vary across the block.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    WavFile wav;
    wav.openInput(
        writeWave("in.wav", waveHeader(22050, 8, 1, static_cast<std::uint32_t>(data.size())), data)
            .c_str());
    // The first report waits for the header and so has the byte rate and
    // the duration: one byte into the file.
    const double duration = static_cast<double>(data.size()) / 22050;
    EXPECT_EQ(RecordingHooks::calls(), std::vector<std::string>{progress(1.0 / 22050, duration)});

    wav.position = 44;
    for (size_t i = 0; i < data.size(); ++i) {
        const int b = static_cast<unsigned char>(i * 7);
        ASSERT_EQ(wav.readSample(), static_cast<int>((b - 128) / 128.0 * 100)) << i;
    }
    // Reading ran from 44 to the end of the block, so blockSize is 200000 here.
    EXPECT_EQ(wav.position, 200000);
    EXPECT_THROW(wav.readSample(), Error::endOfFile);
    // The failing read still moves position on by one.
    EXPECT_EQ(wav.position, 200001);
    // Reading the whole file loaded no second block, so the open's report is the only one.
    EXPECT_EQ(RecordingHooks::callsOf("updateProgress").size(), 1u);

    // The end stays the end, and every attempt still moves on by one.
    wav.position = 100;
    // Position 100 lies inside the file, yet once the end was reached it throws as well.
    EXPECT_THROW(wav.readSample(), Error::endOfFile);
    EXPECT_EQ(wav.position, 101);
    EXPECT_THROW(wav.readSample(), Error::endOfFile);
    EXPECT_EQ(wav.position, 102);
    // readByte throws in the same way.
    EXPECT_THROW(wav.readByte(0), Error::endOfFile);
}

TEST(WavFileReading, JumpBackAfterTheShortLastBlockReloadsTheEarlierBlock)
{
    ScratchFolder folder;
    RecordingHooks::clear();
    // 250000 bytes in all: block 0 holds offsets 0 to 199999, and a short block 1 holds 200000 to
    // 249999.
    std::vector<unsigned char> data(250000 - 44);
    // 200000 is not a multiple of 251, so a byte taken from the wrong block would not match.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i % 251);
    WavFile wav;
    wav.openInput(
        writeWave("in.wav", waveHeader(22050, 8, 1, static_cast<std::uint32_t>(data.size())), data)
            .c_str());
    // byteAt maps a file offset into data, which starts at offset 44.
    auto byteAt = [&](int offset) { return data[offset - 44]; };

    EXPECT_EQ(wav.readByte(249999), byteAt(249999));  // the short last block
    EXPECT_EQ(wav.readByte(199999), byteAt(199999));  // back into block 0
    EXPECT_EQ(wav.readByte(200000), byteAt(200000));
    EXPECT_EQ(wav.readByte(44), byteAt(44));
    // There are five reports: one at the open and one for each block change, to block 1, 0, 1 and
    // 0 again.
    EXPECT_EQ(RecordingHooks::callsOf("updateProgress").size(), 5u);
    // The wave timer follows the read position, which readByte leaves alone.
    EXPECT_EQ(RecordingHooks::calls().back(), progress(1.0 / 22050, 249956.0 / 22050));

    // Once past the end, even offset 44 throws afterwards.
    EXPECT_THROW(wav.readByte(250000), Error::endOfFile);
    EXPECT_THROW(wav.readByte(44), Error::endOfFile);
}

TEST(WavFileReading, NegativePositionIsTheEndOfTheRecording)
{
    ScratchFolder folder;
    WavFile wav;
    wav.openInput(writeWave("in.wav", waveHeader(22050, 8, 1, 4), {1, 2, 3, 4}).c_str());
    // A negative position reads as past the end. The read still moves position on by one, to 0,
    // and the end, once met, stays.
    wav.position = -1;
    EXPECT_THROW(wav.readSample(), Error::endOfFile);
    EXPECT_EQ(wav.position, 0);
    EXPECT_THROW(wav.readSample(), Error::endOfFile);
}

TEST(WavFileReading, HeaderFieldsAndTheDataLengthOfAnEighteenByteFmtChunk)
{
    ScratchFolder folder;
    // The header is 16-bit stereo at 44100 Hz with a claimed length of zero.
    std::vector<unsigned char> header = waveHeader(44100, 16, 2, 0);
    header[16] = 18;
    // Two more fmt bytes, then "data" and its length at offset 42.
    header.resize(36);
    // Two zero extension bytes follow, then the data id, then the length 0x02B110 = 176400 at
    // offset 42, so the data starts at offset 46.
    header.insert(header.end(), {0, 0, 'd', 'a', 't', 'a', 0x10, 0xB1, 0x02, 0x00});
    WavFile wav;
    // Verbosity 2 makes openInput print the header fields to stdout.
    wav.verbosity = 2;
    testing::internal::CaptureStdout();
    wav.openInput(writeWave("in.wav", header, std::vector<unsigned char>(176400)).c_str());
    // One second: 176400 bytes at 176400 bytes per second.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "format: 1\nchannels: 2\nSample Rate: 44100\nBytes per Second: 176400\n"
              "Bytes per Sample: 4\nBits per Sample: 16\nlength: 176400\ntime: 1.00\n");
    // Resets std::cout's float format, so any setting the print leaves behind does not reach later
    // output.
    std::cout << std::defaultfloat << std::setprecision(6);
    EXPECT_EQ(wav.dataLength, 176400);
    EXPECT_EQ(wav.duration, 1.0);
    EXPECT_EQ(wav.getDuration(), 1);
}

TEST(WavFileReadingDeathTest, ShortOrEmptyHeaderStops)
{
    ScratchFolder folder;
    // A 44-byte header with no data.
    const std::vector<unsigned char> header = waveHeader(22050, 8, 1, 0);
    writeFile("empty.wav", std::string());
    // 43 bytes, one short of a whole header.
    writeFile("short.wav", std::vector<unsigned char>(header.begin(), header.end() - 1));
    writeFile("whole.wav", header);
    const std::string message =
        exactly("Unexpected end of .wav file, unable to get .wav file information!\n");
    {
        WavFile wav;
        EXPECT_EXIT(wav.openInput("empty.wav"), testing::ExitedWithCode(1), message);
        EXPECT_EXIT(wav.openInput("short.wav"), testing::ExitedWithCode(1), message);
    }
    WavFile wav;
    // A whole header without data opens, and openInput returns 0.
    EXPECT_EQ(wav.openInput("whole.wav"), 0);
    wav.position = 44;
    EXPECT_THROW(wav.readSample(), Error::endOfFile);
    // Read to its end, and still open for good.
    EXPECT_EXIT(wav.openInput("whole.wav"), testing::ExitedWithCode(1),
                exactly("Wav file already open"));
}

// A folder opens as a file on some systems, and its first read fails: it is
// a recording that cannot be opened, not an empty one.
TEST(WavFileReadingDeathTest, FolderIsARecordingThatCannotBeOpened)
{
    ScratchFolder folder;
    // A folder is made under a recording's name.
    std::filesystem::create_directory("tape.wav");
    WavFile wav;
    EXPECT_EXIT(wav.openInput("tape.wav"), testing::ExitedWithCode(1),
                exactly("Unable to open tape.wav: " + reason(EISDIR) + "\n"));
}

TEST(WavFileReadingDeathTest, ZeroBytesPerSecondIsRefused)
{
    ScratchFolder folder;
    std::vector<unsigned char> header = waveHeader(22050, 8, 1, 100);
    // Offsets 28-31 hold the byte rate.
    header[28] = header[29] = header[30] = header[31] = 0;
    writeWave("in.wav", header, std::vector<unsigned char>(100, 128));
    WavFile wav;
    EXPECT_EXIT(wav.openInput("in.wav"), testing::ExitedWithCode(1),
                exactly("Invalid .wav file, its header gives 0 bytes per second\n"));
}

TEST(WavFileReadingDeathTest, MisuseStopsWithItsMessage)
{
    ScratchFolder folder;
    WavFile wav;
    // The input calls that need an open file share this message; readSample gives its own.
    const std::string unopened = exactly("Can not read from unopened input file\n");
    EXPECT_EXIT(wav.readSample(), testing::ExitedWithCode(1),
                exactly("Can not read from .wav file\n"));
    EXPECT_EXIT(wav.loadBlock(0), testing::ExitedWithCode(1), unopened);
    EXPECT_EXIT(wav.printInfo(), testing::ExitedWithCode(1), unopened);
    EXPECT_EXIT(wav.atEnd(), testing::ExitedWithCode(1), unopened);
    EXPECT_EXIT(wav.byteLength(), testing::ExitedWithCode(1), unopened);
    EXPECT_EXIT(wav.openInput("missing.wav"), testing::ExitedWithCode(1),
                exactly("Unable to open missing.wav: " + reason(ENOENT) + "\n"));

    // An output is no input.
    wav.openOutput("out.wav", 22050, 8, 1);
    // With an output open, openInput refuses, and its message has no newline.
    EXPECT_EXIT(wav.openInput("out.wav"), testing::ExitedWithCode(1),
                exactly("Wav file already open"));
}

// ------------------------------------------------------------------ timer

TEST(WavTimer, CountsTheByteAtTheMark)
{
    ScratchFolder folder;
    WavFile wav;
    wav.openOutput("out.wav", 44100, 16, 2);
    // A timer made on wav takes the current write position, 44, as its mark.
    WavTimer timer(wav);
    EXPECT_EQ(timer.getMark(), 44);
    // currentTime counts the byte at the mark: (position - mark + 1) / bytesPerSecond, here (44 -
    // 44 + 1) / 176400.
    EXPECT_EQ(timer.currentTime(), 1.0 / 176400);
    for (int i = 0; i < 100; ++i)
        wav.writeSample(0);
    // Each writeSample here adds one 16-bit value, 2 bytes. That puts position at 244 and gives
    // (244 - 44 + 1) = 201.
    EXPECT_EQ(timer.currentTime(), 201.0 / 176400);
    timer.markHere();
    EXPECT_EQ(timer.getMark(), 244);
    timer.setMark(45);
    // (244 - 45 + 1) = 200.
    EXPECT_EQ(timer.currentTime(), 200.0 / 176400);
}

TEST(WavTimer, FollowsTheFileLastOpenedForReading)
{
    ScratchFolder folder;
    WavFile wav;
    wav.openInput(writeWave("in.wav", waveHeader(22050, 8, 1, 4), {1, 2, 3, 4}).c_str());
    wav.position = 47;
    // The global wavTimer follows the input last opened, with mark 0, giving (47 - 0 + 1) / 22050.
    EXPECT_EQ(wavTimer.getMark(), 0);
    EXPECT_EQ(wavTimer.currentTime(), 48.0 / 22050);
    WavTimer own(wav);
    // A timer made on the file takes its current read position as its mark.
    EXPECT_EQ(own.getMark(), 47);
}

TEST(WavTimer, WithoutAnOpenFileSaysSoAndGivesZero)
{
    // A default timer is bound to no file.
    WavTimer unbound;
    WavFile closed;
    WavTimer onClosed(closed);
    EXPECT_EQ(onClosed.getMark(), -1);  // a closed output has no position
    // Both print the message to stderr and return 0.
    for (const WavTimer* timer : {&unbound, &onClosed}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(timer->currentTime(), 0.0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Cannot show current time for Wav file before it is opened\n");
    }
}

}  // namespace
