// Recordings in every sample encoding the reader takes, against the same
// recording at 16 bits: each value reads as its 16-bit form, to the byte, and
// a whole decoding gives the same loads, lengths and reports. Chunks before
// and after the data chunk change nothing either.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"
#include "tape/WavFile.h"
#include "tests/support/DecodedText.h"
#include "tests/support/MarbekFileInspector.h"
#include "tests/support/RecordingHooks.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaveEncodings.h"

namespace {

using WaveEncodings::Bytes;
using WaveEncodings::chunk;
using WaveEncodings::Encoding;
using WaveEncodings::wideEncodings;

const Encoding pcm8{"PCM 8", 1, 8, false};
const Encoding pcm8Extensible{"PCM 8 extensible", 1, 8, true};
const Encoding pcm16{"PCM 16", 1, 16, false};

// Every byte the reader sees from offset 44 on, to the end of its data.
Bytes samplesSeen(WavFile& wav)
{
    Bytes bytes;
    try {
        for (double at = WavFile::headerSize;; ++at)
            bytes.push_back(wav.readByte(at));
    } catch (const Error::endOfFile&) {
    }
    return bytes;
}

TEST(WavFileEncodings, EveryValueReadsAsItsSixteenBitForm)
{
    ScratchFolder folder;
    std::vector<std::int16_t> values;
    for (int v = -32768; v <= 32767; ++v)
        values.push_back(static_cast<std::int16_t>(v));
    const Bytes sixteen = WaveEncodings::encode(values, pcm16);

    for (const Encoding& e : wideEncodings()) {
        SCOPED_TRACE(e.name);
        // Wider values: the data chunk ends with part of one more value,
        // which is no sample.
        Bytes data = WaveEncodings::encode(values, e);
        if (e.bits > 16)
            data.insert(data.end(), static_cast<std::size_t>(e.bits / 8 - 1), 0x7F);
        writeFile("wide.wav", WaveEncodings::riff({WaveEncodings::formatChunk(44100, 2, e),
                                                   chunk("data", data)}));
        WavFile wav;
        wav.openInput("wide.wav");
        EXPECT_EQ(wav.format, 1);
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.sampleRate, 44100);
        EXPECT_EQ(wav.bitsPerSample, 16);
        EXPECT_EQ(wav.bytesPerSample, 4);
        EXPECT_EQ(wav.bytesPerSecond, 176400);
        EXPECT_EQ(wav.dataLength, 131072);
        EXPECT_EQ(wav.duration, 131072 / 176400.0);
        ASSERT_EQ(samplesSeen(wav), sixteen);
    }
}

// A value times 32767, rounded and clipped; what is not a number is silence.
TEST(WavFileEncodings, FloatsAreScaledRoundedAndClipped)
{
    ScratchFolder folder;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int word;
    } table[] = {
        {0.0, 0},         {-0.0, 0},          {1.0, 32767},      {-1.0, -32767},
        {0.5, 16384},     {-0.5, -16384},     {0.25, 8192},      {-0.25, -8192},
        {1.0 / 1024, 32}, {1.0 / 65536, 0},   {3.0 / 65536, 1},  {-3.0 / 65536, -1},
        {2.0, 32767},     {-2.0, -32768},     {1e30, 32767},     {-1e30, -32768},
        {infinity, 32767}, {-infinity, -32768}, {nan, 0},
    };
    // Values are converted four at a time, the rest one by one: after 0 to 3
    // silent values first, every row takes each of the ways.
    for (int bits : {32, 64}) {
      for (int silent = 0; silent < 4; ++silent) {
        SCOPED_TRACE(std::to_string(bits) + " bits after " + std::to_string(silent));
        Bytes data(static_cast<std::size_t>(silent * bits / 8), 0);
        Bytes expected(static_cast<std::size_t>(silent * 2), 0);
        for (const auto& row : table) {
            if (bits == 32) {
                const float f = static_cast<float>(row.value);
                std::uint32_t raw;
                std::memcpy(&raw, &f, 4);
                WaveEncodings::putLe(data, raw, 4);
            } else {
                std::uint64_t raw;
                std::memcpy(&raw, &row.value, 8);
                WaveEncodings::putLe(data, raw, 8);
            }
            WaveEncodings::putLe(expected, static_cast<std::uint16_t>(row.word), 2);
        }
        writeFile("float.wav", WaveEncodings::riff({WaveEncodings::formatChunk(
                                                        22050, 1, {"", 3, bits, false}),
                                                    chunk("data", data)}));
        WavFile wav;
        wav.openInput("float.wav");
        EXPECT_EQ(samplesSeen(wav), expected);
      }
    }
}

// The header description is the file's own; the reader works on its 16-bit
// form.
TEST(WavFileEncodings, DescriptionIsTheFilesOwn)
{
    ScratchFolder folder;
    const Encoding e{"PCM 24 extensible", 1, 24, true};
    writeFile("wide.wav", WaveEncodings::waveFile(48000, 2, e, std::vector<std::int16_t>(96000)));
    WavFile wav;
    wav.verbosity = 2;
    testing::internal::CaptureStdout();
    wav.openInput("wide.wav");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "format: 65534\nchannels: 2\nSample Rate: 48000\nBytes per Second: 288000\n"
              "Bytes per Sample: 6\nBits per Sample: 24\nlength: 288000\ntime: 1.00\n");
    std::cout << std::defaultfloat << std::setprecision(6);
    EXPECT_EQ(wav.bytesPerSecond, 192000);
    EXPECT_EQ(wav.dataLength, 192000);
    EXPECT_EQ(wav.duration, 1.0);
}

// ------------------------------------------------------------ whole decodings

struct Plan {
    int bytes;
    double header, gap;
};

// A recording of loads of random bytes as the recording writer makes it,
// then made rougher as a real one is: its values scaled, shifted and given
// noise, so that every bit of a value may matter.
Bytes roughRecording(int rate, int bits, int channels, const std::vector<Plan>& plans)
{
    {
        auto file = std::make_unique<MarbekFile>();
        std::mt19937 random(77);
        for (const Plan& plan : plans) {
            std::vector<unsigned char> bytes(static_cast<std::size_t>(plan.bytes));
            for (unsigned char& b : bytes)
                b = static_cast<unsigned char>(random());
            Load& load = MarbekFileInspector::addLoad(*file, 1, bytes);
            load.setCheckSum(static_cast<unsigned char>(load.calculateCheckSum()));
            load.setHeaderLength(plan.header);
            load.setFooterLength(0.1);
            load.setGapLength(plan.gap);
        }
        file->writeWav("source.wav", rate, bits, channels);
    }
    Bytes bytes = readBytes("source.wav");
    std::mt19937 random(78);
    auto rough = [&random](double value, double scale, double offset, int noise, double low,
                           double high) {
        const double changed = value * scale + offset +
                               static_cast<int>(random() % static_cast<unsigned>(2 * noise + 1)) -
                               noise;
        return std::clamp(std::round(changed), low, high);
    };
    for (std::size_t at = 44; at + static_cast<std::size_t>(bits / 8) <= bytes.size();
         at += static_cast<std::size_t>(bits / 8)) {
        if (bits == 8) {
            bytes[at] = static_cast<unsigned char>(rough(bytes[at] - 128.0, 0.7, 6, 3, -128, 127) +
                                                   128);
        } else {
            const auto v = static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
            const auto w = static_cast<std::uint16_t>(
                static_cast<int>(rough(v, 0.55, 1234, 700, -32768, 32767)));
            bytes[at] = static_cast<unsigned char>(w & 0xFF);
            bytes[at + 1] = static_cast<unsigned char>(w >> 8);
        }
    }
    return bytes;
}

struct Decoding {
    int result = -1;
    int loads = 0;
    std::string text;
    std::vector<std::string> reports;
};

Decoding decodeRecording(const char* name)
{
    RecordingHooks::clear();
    auto file = std::make_unique<MarbekFile>();
    file->setFileFormat(2);
    Decoding decoding;
    decoding.result = file->decode(name);
    decoding.loads = file->getLoadCount();
    decoding.text = decodedText(*file);
    decoding.reports = RecordingHooks::calls();
    return decoding;
}

void expectSameDecoding(const Decoding& got, const Decoding& expected)
{
    EXPECT_EQ(got.result, expected.result);
    ASSERT_EQ(got.loads, expected.loads);
    EXPECT_EQ(got.text, expected.text);
    // Every byte count, check sum and progress report, in order.
    EXPECT_EQ(got.reports, expected.reports);
}

struct Source {
    const char* name;
    int rate, bits, channels;
    std::vector<Plan> plans;
};

const Source sources[] = {
    // Dense: after the first leader, which calibration needs past its first
    // quarter second, leaders a tenth of a second or shorter and most loads
    // back to back.
    {"8-bit mono", 22050, 8, 1, {{200, 0.4, 0}, {1, 0.05, 0}, {1500, 0.08, 0.3}, {40, 0.1, 0}}},
    {"16-bit stereo", 44100, 16, 2, {{300, 0.4, 0.2}, {2, 0.06, 0}, {700, 0.1, 0}}},
};

// The 16-bit form of a source: the source itself at 16 bits.
std::vector<std::int16_t> writeSixteenBitForm(const Source& s, const Bytes& recording,
                                              const char* name)
{
    const std::vector<std::int16_t> values = WaveEncodings::sixteenBitValues(recording);
    writeFile(name, WaveEncodings::waveFile(s.rate, s.channels, pcm16, values));
    return values;
}

TEST(WavFileEncodings, EveryEncodingDecodesAsTheSixteenBitForm)
{
    ScratchFolder folder;
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        const Bytes recording = roughRecording(s.rate, s.bits, s.channels, s.plans);
        const std::vector<std::int16_t> values = writeSixteenBitForm(s, recording, "16.wav");
        const Decoding expected = decodeRecording("16.wav");
        // The recordings are rough, not broken: every load comes back whole.
        ASSERT_EQ(expected.result, 0);
        ASSERT_EQ(expected.loads, static_cast<int>(s.plans.size()));
        for (std::size_t i = 0; i < s.plans.size(); ++i)
            EXPECT_NE(expected.text.find("load " + std::to_string(i + 1) + " format " +
                                         (i == 0 ? "2" : "1") + " bytes " +
                                         std::to_string(s.plans[i].bytes) + " "),
                      std::string::npos)
                << i;

        for (const Encoding& e : wideEncodings()) {
            SCOPED_TRACE(e.name);
            writeFile("wide.wav", WaveEncodings::waveFile(s.rate, s.channels, e, values));
            expectSameDecoding(decodeRecording("wide.wav"), expected);
        }
        if (s.bits == 8) {
            // 8-bit values under the extensible tag are read as under the plain one.
            writeFile("8.wav", recording);
            const Bytes data(recording.begin() + 44, recording.end());
            writeFile("8-extensible.wav",
                      WaveEncodings::riff({WaveEncodings::formatChunk(s.rate, s.channels,
                                                                      pcm8Extensible),
                                           chunk("data", data)}));
            expectSameDecoding(decodeRecording("8-extensible.wav"), decodeRecording("8.wav"));
        }
    }
}

// Wide files as a common tool writes them: sox gives 24- and 32-bit PCM the
// extensible tag and puts a fact chunk before the data.
TEST(WavFileEncodings, ToolMadeFilesDecodeAsTheSixteenBitForm)
{
    const std::string sox = programOnPath("sox");
    if (sox.empty())
        GTEST_SKIP() << "sox is not on the path";
    ScratchFolder folder;
    const Source& s = sources[1];
    writeSixteenBitForm(s, roughRecording(s.rate, s.bits, s.channels, s.plans), "16.wav");
    const Decoding expected = decodeRecording("16.wav");
    for (const std::string bits : {"24", "32"}) {
        SCOPED_TRACE(bits);
        const std::string name = "sox-" + bits + ".wav";
        ASSERT_EQ(runProgram(sox, {"16.wav", "-b", bits, name}).status, 0);
        const Bytes made = readBytes(name);
        ASSERT_EQ(made[20] | made[21] << 8, 0xFFFE);
        expectSameDecoding(decodeRecording(name.c_str()), expected);
    }
}

// Editors put metadata before the data chunk and tools put JUNK (even before
// the fmt chunk) and fact chunks there; anything may follow the data. The
// samples are the data chunk's, so the loads, the first load's header and
// every report are those of the file with the usual 44-byte header. The chunk
// after the data holds the same loads again: read as samples, they would
// come back twice.
TEST(WavFileEncodings, ChunksAroundTheDataChangeNothing)
{
    ScratchFolder folder;
    const Source& s = sources[0];
    const Bytes recording = roughRecording(s.rate, s.bits, s.channels, s.plans);
    const Bytes eightBitData(recording.begin() + 44, recording.end());
    const std::vector<std::int16_t> values = writeSixteenBitForm(s, recording, "16.wav");
    writeFile("8.wav", recording);

    Bytes metadata = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T'};
    metadata.resize(30001, 'x');  // odd: a pad byte follows
    const Bytes junk(27, 0);
    const Bytes fact = {0x10, 0x27, 0, 0};
    const struct {
        const char* name;
        const char* canonical;
        Encoding encoding;
    } cases[] = {
        {"8-bit", "8.wav", pcm8},
        {"16-bit", "16.wav", pcm16},
        {"24-bit extensible", "16.wav", {"", 1, 24, true}},
        {"32-bit float", "16.wav", {"", 3, 32, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data =
            c.encoding.bits == 8 ? eightBitData : WaveEncodings::encode(values, c.encoding);
        writeFile("chunks.wav",
                  WaveEncodings::riff({chunk("JUNK", junk),
                                       WaveEncodings::formatChunk(s.rate, s.channels, c.encoding),
                                       chunk("fact", fact), chunk("LIST", metadata),
                                       chunk("data", data), chunk("LIST", data)}));
        expectSameDecoding(decodeRecording("chunks.wav"), decodeRecording(c.canonical));
    }
}

}  // namespace
