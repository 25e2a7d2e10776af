// Clean recordings are read once: for any tape Sondrel writes, in any sample
// format the wave reader takes, decode gives exactly what the first reading
// alone gives (every load, length, byte and status report), and no load is
// marked as read again.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "loadfile/MarbekFile.h"
#include "tape/BitReader.h"
#include "tests/support/MarbekFileInspector.h"
#include "tests/support/RecordingHooks.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaveEncodings.h"

namespace {

// The decoded file lives on the heap, next to the recording hooks that were captured right after
// decoding.
struct Decoded {
    std::unique_ptr<MarbekFile> file = std::make_unique<MarbekFile>();
    std::vector<std::string> hooks;
};

// Both paths set the same format and limit. Both clear the hooks first, so each result holds only
// the calls of its own decoding. One path runs decodeLoads on a single BitReader; the other path
// runs the full decode on the file name.
Decoded decodeWith(bool firstReadingOnly, const char* name)
{
    Decoded d;
    d.file->setFileFormat(2);
    d.file->setFormatTwoLimit(2);
    RecordingHooks::clear();
    if (firstReadingOnly) {
        BitReader reader;
        reader.open(name, 0, 0);
        d.file->decodeLoads(reader, 1);
    } else {
        d.file->decode(name);
    }
    d.hooks = RecordingHooks::calls();
    return d;
}

TEST(CleanRecordings, AreReadOnceAsTheFirstReadingReadsThem)
{
    ScratchFolder folder;
    // A fixed seed draws the same 200 tapes on every run, so a failure can be repeated.
    std::mt19937 random(30);
    const auto& wide = WaveEncodings::wideEncodings();
    for (int run = 0; run < 200; ++run) {
        const int rate = random() % 2 ? 22050 : 44100;
        const int bits = random() % 2 ? 8 : 16;
        const int channels = random() % 2 ? 1 : 2;
        auto writer = std::make_unique<MarbekFile>();
        // Each tape has one to three loads of 1 to 40 random bytes. Each load's checksum is
        // computed from its bytes, so every load is valid.
        const int count = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < count; ++i) {
            Load load;
            load.setFormat(1);
            const int length = 1 + static_cast<int>(random() % 40);
            load.setByteCount(length);
            for (int b = 0; b < length; ++b)
                load.data[b] = static_cast<unsigned char>(random());
            load.setCheckSum(static_cast<unsigned char>(load.calculateCheckSum()));
            load.setHeaderLength(0.6);
            load.setFooterLength(0.1);
            // Loads either follow each other directly or have a gap of 0.2.
            load.setGapLength(random() % 2 ? 0.0 : 0.2);
            MarbekFileInspector::loads(*writer).push_back(load);
        }
        writer->writeWav("clean.wav", rate, bits, channels);
        std::string name = "clean.wav";
        std::string format = std::to_string(rate) + " Hz, " + std::to_string(bits) + " bits";
        // Wider samples and other rates: the same values in another encoding
        // or under another rate in the header.
        if (bits == 16 && random() % 2) {
            // For about half the 16-bit tapes, the same sample values are written in a wider
            // encoding. One time in three, the header also claims another rate: 48000 for a 44100
            // tape, 24000 for a 22050 one.
            const auto& encoding = wide[random() % wide.size()];
            const int headerRate = random() % 3 == 0 ? (rate == 44100 ? 48000 : 24000) : rate;
            writeFile("wide.wav", WaveEncodings::waveFile(
                                      headerRate, channels, encoding,
                                      WaveEncodings::sixteenBitValues(readBytes("clean.wav"))));
            name = "wide.wav";
            format = std::to_string(headerRate) + " Hz, " + encoding.name;
        }
        SCOPED_TRACE(format + ", " + std::to_string(channels) + " channels, " +
                     std::to_string(count) + " loads");
        const Decoded first = decodeWith(true, name.c_str());
        const Decoded whole = decodeWith(false, name.c_str());
        // The full decode must make the same hook calls, in the same order, as the single reading.
        EXPECT_EQ(whole.hooks, first.hooks);
        ASSERT_EQ(whole.file->getLoadCount(), first.file->getLoadCount());
        for (int i = 0; i < whole.file->getLoadCount(); ++i) {
            const Load& got = *whole.file->getLoad(i);
            const Load& want = *first.file->getLoad(i);
            EXPECT_FALSE(got.isRecovered());
            EXPECT_FALSE(got.isDamaged());
            EXPECT_EQ(got.getByteCount(), want.getByteCount());
            EXPECT_EQ(got.getCheckSum(), want.getCheckSum());
            EXPECT_EQ(got.getHeaderLength(), want.getHeaderLength());
            EXPECT_EQ(got.getFooterLength(), want.getFooterLength());
            EXPECT_EQ(got.getGapLength(), want.getGapLength());
            // The whole data buffer is compared, so bytes past the byte count must match too.
            EXPECT_EQ(0, std::memcmp(got.data, want.data, Load::dataSize));
        }
    }
}

}  // namespace
