// Several captures of one tape merged into one load file, run as the program
// itself: captures damaged in different places give the tape's clean load
// file, each load's line says where it came from, and the load file obeys
// the batch mode's rules.

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Kettrin/tests/KettrinTestSupport.h"
#include "tests/support/DamagedTape.h"
#include "tests/support/FolderEntries.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SyntheticWave.h"

namespace {

// One load of a test tape and what a capture got wrong in it: a stop bit of
// 0 after one byte (the load breaks off there), or bytes read with a bit
// flipped, or (`adjusted`) two bytes moved in opposite ways, which leaves
// the check sum as it was.
struct TapeLoad {
    std::vector<unsigned> data;
    int badStopAt = -1;
    std::set<int> flipped;
    std::pair<int, int> adjusted{-1, -1};
};

// The loads' bytes: lengths odd and even, values of every kind, each load
// its own.
std::vector<unsigned> dataOf(int n, int length)
{
    std::vector<unsigned> data;
    for (int i = 0; i < length; ++i)
        data.push_back(static_cast<unsigned>(i * (n * 2 + 5) + n * 17) & 0xFF);
    return data;
}

std::vector<TapeLoad> cleanTape()
{
    const int lengths[] = {41, 300, 26, 180, 77, 64};
    std::vector<TapeLoad> loads;
    for (int n = 1; n <= 6; ++n)
        loads.push_back({dataOf(n, lengths[n - 1]), -1, {}, {-1, -1}});
    return loads;
}

// The recording of the loads at 22050 samples a second, 8-bit mono, framed
// as the machine frames them (DamagedTape.h).
void writeTape(const std::string& name, const std::vector<TapeLoad>& loads)
{
    SyntheticWave::Signal s;
    for (std::size_t n = 0; n < loads.size(); ++n) {
        const TapeLoad& load = loads[n];
        s.ones(n == 0 ? 1000 : 300).sync();
        unsigned sum = 0xA5;
        for (unsigned value : load.data)
            sum += value;
        std::vector<unsigned> bytes = load.data;
        bytes.push_back((0xFF - sum) & 0xFF);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const int at = static_cast<int>(i);
            unsigned value = bytes[i];
            if (load.flipped.count(at) != 0)
                value ^= 0x10;
            if (at == load.adjusted.first)
                value = (value + 1) & 0xFF;
            if (at == load.adjusted.second)
                value = (value - 1) & 0xFF;
            s.bit(0).byte(value);
            if (at == load.badStopAt)
                s.bit(0).bit(0);  // as long as the 1 they replace
            else
                s.bit(1);
        }
        if (load.data.size() % 2 == 0)  // the check sum opens the last pair
            s.bit(1).byte(0xFF).bit(1);
        else
            s.bit(1);
        s.ones(60).silence(DamagedTape::sampleRate / 10);
    }
    s.write(name);
}

ProgramRun kettrin(const std::vector<std::string>& arguments)
{
    return runProgram(KETTRIN_PROGRAM, arguments);
}

// The load file --batch writes for the recording, read and removed.
std::string batchLoadFile(const std::string& recording)
{
    const std::string loadFile = recording.substr(0, recording.size() - 4) + ".tvx";
    const ProgramRun run = kettrin({"--batch", recording});
    EXPECT_TRUE(run.status == 0 || run.status == 2) << run.err;
    const std::string text = readFile(loadFile);
    std::filesystem::remove(loadFile);
    return text;
}

// "tape.tvx: N loads, D damaged, from C captures, T s"
std::string summaryLine(int loads, int damaged, int captures)
{
    return "tape\\.tvx: " + std::to_string(loads) + (loads == 1 ? " load, " : " loads, ") +
           std::to_string(damaged) + " damaged, from " + std::to_string(captures) +
           (captures == 1 ? " capture, " : " captures, ") + "[0-9]+\\.[0-9]{2} s\n";
}

std::string escaped(const std::string& lines)
{
    return std::regex_replace(lines, std::regex(R"([.()\[\]])"), R"(\$&)");
}

// The load file without the lengths of the tones and gaps: a load read with
// damage has its footer and gap, and the next load its header, measured a
// few samples apart from a clean reading.
std::string withoutLengths(const std::string& loadFile)
{
    return std::regex_replace(loadFile, std::regex(" (header|footer|gap)Length=[0-9.]+"), "");
}

class MergeRun : public testing::Test {
protected:
    ScratchFolder folder;
};

}  // namespace

TEST_F(MergeRun, CapturesDamagedInDifferentLoadsMakeTheCleanTape)
{
    std::vector<TapeLoad> a = cleanTape();
    a[0].badStopAt = 20;  // the interleaved first load
    a[3].badStopAt = 101;
    std::vector<TapeLoad> b = cleanTape();
    b[2].badStopAt = 7;
    b[4].flipped = {30};
    writeTape("a.wav", a);
    writeTape("b.wav", b);
    writeTape("clean.wav", cleanTape());

    const ProgramRun run = kettrin({"--batch", "--merge", "tape.tvx", "a.wav", "b.wav"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // An intact load after a damaged one is taken where its neighbour read
    // well: the lengths around a damaged load are measured on its damage.
    EXPECT_TRUE(std::regex_match(run.out, std::regex(escaped("Load 1: from b.wav\n"
                                                             "Load 2: from b.wav\n"
                                                             "Load 3: from a.wav\n"
                                                             "Load 4: from b.wav\n"
                                                             "Load 5: from a.wav\n"
                                                             "Load 6: from a.wav\n") +
                                                     summaryLine(6, 0, 2))))
        << run.out;
    EXPECT_EQ(readFile("tape.tvx"), batchLoadFile("clean.wav"));
}

TEST_F(MergeRun, DamagedCopiesCombineByteByByte)
{
    struct Case {
        const char* name;
        std::vector<std::vector<TapeLoad>> captures;
        std::string lines;
    };
    std::vector<std::vector<TapeLoad>> threeFlipped(3, cleanTape());
    threeFlipped[0][0].flipped = {3};  // the interleaved first load, a different byte each
    threeFlipped[1][0].flipped = {17};
    threeFlipped[2][0].flipped = {40};
    threeFlipped[0][1].flipped = {250};
    threeFlipped[1][1].flipped = {12};
    threeFlipped[2][1].flipped = {299};
    std::vector<std::vector<TapeLoad>> brokenAndWrong(2, cleanTape());
    brokenAndWrong[0][1].badStopAt = 212;  // bytes 0-211 read
    brokenAndWrong[1][1].flipped = {100};  // read to its end, one byte wrong
    const Case cases[] = {
        {"three copies, each wrong in other bytes",
         threeFlipped,
         "Load 1: bytes 0-2 from a.wav, 3 from b.wav, 4-40 from a.wav; checksum matches\n"
         "Load 2: bytes 0-249 from a.wav, 250 from b.wav, 251-299 from a.wav; checksum matches\n"},
        {"broken off, and read whole with a wrong byte",
         brokenAndWrong,
         "Load 1: from a.wav\n"
         "Load 2: bytes 0-211 from a.wav, 212-299 from b.wav; checksum matches\n"},
    };
    writeTape("clean.wav", cleanTape());
    const std::string clean = batchLoadFile("clean.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--batch", "--merge", "tape.tvx"};
        for (std::size_t i = 0; i < c.captures.size(); ++i) {
            const std::string name = std::string(1, static_cast<char>('a' + i)) + ".wav";
            writeTape(name, c.captures[i]);
            arguments.push_back(name);
        }
        std::filesystem::remove("tape.tvx");
        const ProgramRun run = kettrin(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string head = run.out.substr(0, std::min(run.out.size(), c.lines.size()));
        EXPECT_EQ(head, c.lines);
        EXPECT_EQ(withoutLengths(readFile("tape.tvx")), withoutLengths(clean));
    }
}
