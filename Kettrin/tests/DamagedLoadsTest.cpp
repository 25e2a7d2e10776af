// Loads damaged on the tape: after the run, one message lists every load
// whose read checksum differs from the calculated one and every load cut
// short, each with what happened and where; the load file is written with
// every load and the tree filled all the same.

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "Kettrin/DamagedLoads.h"
#include "Kettrin/tests/KettrinTestSupport.h"
#include "loadfile/Load.h"
#include "tests/support/SyntheticWave.h"

namespace fs = std::filesystem;

namespace {

using SyntheticWave::Signal;

// The 1000 bytes of the long load, and where its signal begins: after a
// first load of four bytes and its footer.
std::vector<unsigned> longLoadData()
{
    std::vector<unsigned> data;
    for (unsigned i = 0; i < 1000; ++i)
        data.push_back((i * 37 + 11) & 0xFF);
    return data;
}

Signal firstLoad() { return Signal().load({1, 2, 3, 4}, 1000).ones(50); }

// Three loads at 22050 samples a second: four bytes, the long load (its
// checksum on tape is 06), three bytes.
Signal threeLoads() { return firstLoad().load(longLoadData(), 300).ones(50).load({9, 8, 7}, 300).ones(100); }

// What the load file and the tree held when the message was shown.
struct AtTheMessage {
    bool loadFileWritten = false;
    int treeItems = -1;
};

QTreeWidget* watchedTree = nullptr;
AtTheMessage atTheMessage;

void noteWhatIsShown(const std::string& line)
{
    recordMessage(line);
    atTheMessage.loadFileWritten = fs::exists("tape.tvx");
    atTheMessage.treeItems = watchedTree->topLevelItemCount();
}

}  // namespace

TEST(DamagedLoads, AreListedAfterTheLoadFileIsWrittenAndTheTreeFilled)
{
    const std::size_t longLoadStart = firstLoad().samples.size();
    const std::string warning = "The data of these loads may be damaged:\n";
    // Seconds from the first sample, as the lines give them.
    auto at = [](std::size_t sample) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(sample) / 22050);
        return std::string(text);
    };
    // The long load's place: a lone stop bit of 0 in its third byte, with
    // ten more framed bytes and the check sum 0c behind it; and, in a
    // silent gap, hiss that reads as a sync behind 16 one bits.
    Signal loneBadStopBit = firstLoad();
    loneBadStopBit.ones(300).sync().framed(1).framed(2).bit(0).byte(3).bit(0);
    const std::size_t badBit = loneBadStopBit.samples.size();
    for (unsigned value = 4; value <= 12; ++value)
        loneBadStopBit.framed(value);
    loneBadStopBit.framed(0x0C).bit(1).byte(0xFF).bit(1).ones(50).silence(4000).load({9, 8, 7}, 300).ones(100);
    Signal noiseInAGap = firstLoad();
    noiseInAGap.silence(4000).bits("1 1").framed(0x3C).framed(0x5E).ones(15).sync();
    const std::size_t noiseAt = noiseInAGap.samples.size();
    noiseInAGap.bits("1 0 1 1 0 1 0 0").silence(4000).load(longLoadData(), 300).ones(50).load({9, 8, 7}, 300).ones(100);
    struct Case {
        const char* name;
        std::function<void(Signal&)> damage;
        int loads;
        std::string text;  // empty: no message
    };
    const Case cases[] = {
        {"clean", [](Signal&) {}, 3, ""},
        // Half a bit cycle of silence, 30000 samples (1.36 s) into the long
        // load, loses the top bit (0x80) of one of its bytes; its count
        // stays 1000, so nothing but the checksums shows the damage.
        {"dropout inside a byte",
         [&](Signal& s) { std::fill_n(s.samples.begin() + longLoadStart + 30005, 7, SyntheticWave::middle); }, 3,
         warning + "Load 2: read 06, calculated 86 at 5.66 s after 1000 bytes\n"},
        // Two samples earlier the dropout turns a start bit into what reads
        // as an end marker: the load ends there, and the rest of its bytes,
        // without a leader, is no load of its own.
        {"dropout splitting the load",
         [&](Signal& s) { std::fill_n(s.samples.begin() + longLoadStart + 30003, 7, SyntheticWave::middle); }, 3,
         warning + "Load 2: read fe, calculated 49 at 2.06 s after 245 bytes\n"},
        // No checksum byte was read: nothing confirms the bytes.
        {"recording cut inside the load", [&](Signal& s) { s.samples.resize(longLoadStart + 30000); }, 2,
         warning + "Load 2: cut short by the end of the recording at 2.06 s after 244 bytes\n"},
        // The same when the bytes read give the checksum 00 (0xA5 + 2 x 0x2D
        // is 0xFF), which a missing checksum byte's 0 would match.
        {"recording cut before the checksum",
         [&](Signal& s) {
             s.samples.resize(longLoadStart);
             s.ones(300).sync().framed(0x2D).framed(0x2D).bit(0).ones(4);
         },
         2, warning + "Load 2: cut short by the end of the recording at 0.91 s after 2 bytes\n"},
        // A stop bit of 0 in the third byte ends the load there; the next
        // load is read as ever.
        {"bad stop bit",
         [&](Signal& s) {
             s.samples.resize(longLoadStart);
             s.ones(300).sync().framed(1).framed(2).bit(0).byte(3).bit(0).bit(0).ones(50).silence(4000);
             s.load({9, 8, 7}, 300).ones(100);
         },
         3, warning + "Load 2: bad stop bit at 0.90 s after 2 bytes\n"},
        // A lone stop bit of 0 with the framing whole behind it: the load
        // reads on to its end, every byte in its place.
        {"lone bad stop bit",
         [&](Signal& s) { s = loneBadStopBit; }, 3,
         warning + "Load 2: bad stop bit at " + at(badBit) +
             "; read on to its end, checksum read and calculated 0c\n"},
        // What reads as a sync in a gap, behind no leader tone, is no load.
        {"noise taken for a sync",
         [&](Signal& s) { s = noiseInAGap; }, 3, "noise at " + at(noiseAt) + " taken for no load\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        Signal recording = threeLoads();
        c.damage(recording);
        recording.write("tape.wav");
        shownMessages().clear();
        atTheMessage = {};
        setMessageBoxFunction(noteWhatIsShown);
        testing::internal::CaptureStderr();
        KettrinDlg dialog;
        runDialog(dialog, [&c](Driver& d) {
            watchedTree = d.tree();
            d.start("tape.wav");
            EXPECT_TRUE(d.window()->isVisible());
            ASSERT_EQ(d.tree()->topLevelItemCount(), 1);
            EXPECT_EQ(d.tree()->topLevelItem(0)->childCount(), c.loads);
        });
        setMessageBoxFunction(recordMessage);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
        if (c.text.empty()) {
            EXPECT_TRUE(shownMessages().empty());
        } else {
            EXPECT_EQ(shownMessages(), std::vector<std::string>{c.text});
            EXPECT_TRUE(atTheMessage.loadFileWritten);
            EXPECT_EQ(atTheMessage.treeItems, 1);
        }
        EXPECT_NE(readFile("tape.tvx").find("loadCount=" + std::to_string(c.loads)), std::string::npos);
    }
}

// A load that a second reading read whole is no damaged load: the report
// says how it was read, and a load read as recorded adds no line.
TEST(DamagedLoads, LoadsReadAgainSayHow)
{
    const std::pair<Load::Reading, std::string> cases[] = {
        {Load::Reading::asRecorded, ""},
        {Load::Reading::leftChannel, "Load 3: read from the left channel alone\n"},
        {Load::Reading::rightChannel, "Load 3: read from the right channel alone\n"},
        {Load::Reading::bandLimited, "Load 3: read through the tape's band filter\n"},
        {Load::Reading::levelled, "Load 3: read at its own level\n"},
    };
    for (const auto& [reading, line] : cases) {
        Load load;
        load.setLoadNumber(3);
        load.setReading(reading);
        EXPECT_FALSE(load.isDamaged());
        EXPECT_EQ(damageLine(load), line);
    }
}
