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

// A load one capture invented (or alone read) and a load one capture lost
// shift none of the others; the invented load is kept, and the first load,
// interleaved where it opened a recording, is laid out plain behind it.
TEST_F(MergeRun, AnExtraOrAMissingLoadShiftsNoOther)
{
    const TapeLoad extra{dataOf(9, 55), -1, {}, {-1, -1}};
    std::vector<TapeLoad> withExtra = cleanTape();
    withExtra.insert(withExtra.begin(), extra);
    std::vector<TapeLoad> a = cleanTape();
    a[1].badStopAt = 99;
    std::vector<TapeLoad> b = withExtra;
    b[5].flipped = {2};  // load 5 of the tape
    std::vector<TapeLoad> c = cleanTape();
    c.erase(c.begin() + 2);
    writeTape("a.wav", a);
    writeTape("b.wav", b);
    writeTape("c.wav", c);
    writeTape("clean.wav", withExtra);

    const ProgramRun run = kettrin({"--batch", "--merge", "tape.tvx", "a.wav", "b.wav", "c.wav"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex(escaped("Load 1: from b.wav\n"
                                                             "Load 2: from a.wav\n"
                                                             "Load 3: from b.wav\n"
                                                             "Load 4: from b.wav\n"
                                                             "Load 5: from a.wav\n"
                                                             "Load 6: from a.wav\n"
                                                             "Load 7: from a.wav\n") +
                                                     summaryLine(7, 0, 3))))
        << run.out;
    EXPECT_EQ(withoutLengths(readFile("tape.tvx")), withoutLengths(batchLoadFile("clean.wav")));
}

// Two bytes moved in opposite ways leave the check sum as it was: the copy
// reads intact. The bytes most intact copies hold win, whatever the order.
TEST_F(MergeRun, IntactCopiesThatDifferGoByTheMost)
{
    std::vector<TapeLoad> odd = cleanTape();
    odd[1].adjusted = {10, 20};
    writeTape("odd.wav", odd);
    writeTape("a.wav", cleanTape());
    writeTape("c.wav", cleanTape());

    const ProgramRun run = kettrin({"--batch", "--merge", "tape.tvx", "odd.wav", "a.wav", "c.wav"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find("Load 3")),
              "Load 1: from odd.wav\n"
              "Load 2: from a.wav; intact copies differ, 2 of 3 hold these bytes\n");
    EXPECT_EQ(readFile("tape.tvx"), batchLoadFile("a.wav"));
}

TEST_F(MergeRun, CapturesOfDifferentTapesAreRefused)
{
    std::vector<TapeLoad> other;
    for (int n = 1; n <= 4; ++n)
        other.push_back({dataOf(n + 20, 30 + n), -1, {}, {-1, -1}});
    writeTape("a.wav", cleanTape());
    writeTape("other.wav", other);

    const ProgramRun run = kettrin({"--batch", "--merge", "tape.tvx", "a.wav", "other.wav"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "other.wav: no load matches one of a.wav; the captures are of different "
                       "tapes; tape.tvx not written\n");
    EXPECT_FALSE(std::filesystem::exists("tape.tvx"));
}

// One capture is its own tape: the load file --batch writes, damaged loads
// and all, with the damage named where it is.
TEST_F(MergeRun, OneCaptureGivesItsBatchLoadFile)
{
    writeTwoLoadRecording("clean.wav");
    const DamagedTape::Tape damaged = DamagedTape::build(DamagedTape::Damage::dataStopBit);
    damaged.signal.write("damaged.wav");
    struct Case {
        std::string capture;
        int status;
        std::string lines;  // a pattern
    };
    const Case cases[] = {
        {"clean.wav", 0, escaped("Load 1: from clean.wav\nLoad 2: from clean.wav\n") + summaryLine(2, 0, 1)},
        {"damaged.wav", 2,
         escaped("Load 1: from damaged.wav\nLoad 2: from damaged.wav\n") +
             "Load 3: damaged in every capture; bad stop bit at [0-9]+\\.[0-9]{2} s in damaged\\.wav\n" +
             escaped("Load 4: from damaged.wav\nLoad 5: from damaged.wav\n") + summaryLine(5, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        std::filesystem::remove("tape.tvx");
        const ProgramRun run = kettrin({"--batch", "--merge=tape.tvx", c.capture});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(std::regex_match(run.out, std::regex(c.lines))) << run.out;
        EXPECT_EQ(readFile("tape.tvx"), batchLoadFile(c.capture));
    }
}

// The merged load file by the batch mode's rules: the writer's name, none of
// the captures, kept unless --replace, and written only when a capture was
// decoded; a capture that cannot be decoded is left out.
TEST_F(MergeRun, TheLoadFileByTheBatchRules)
{
    writeTwoLoadRecording("clean.wav");
    std::filesystem::create_symlink("clean.wav", "link.tvx");
    const std::string usage = "; usage: Kettrin --batch [--merge OUT.tvx] [--json] "
                              "[--basic-load-count N] [--replace] RECORDING...\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"--merge", "tape.bin", "clean.wav"}, 1,
         "Kettrin: --merge needs a load file name ending in .tvx, not 'tape.bin'\n"},
        {{"clean.wav", "--merge"}, 1, "Kettrin: --merge needs a load file's name" + usage},
        {{"--merge", "link.tvx", "clean.wav"}, 1, "Unable to write link.tvx: it is one of the captures\n"},
        {{"--merge", "missing/tape.tvx", "clean.wav"}, 1,
         "Unable to write missing/tape.tvx: No such file or directory\n"},
        {{"--merge", "kept.tvx", "clean.wav"}, 1, "kept.tvx exists and is kept; --replace replaces it\n"},
        {{"--merge", "tape.tvx", "missing.wav"}, 1,
         "Unable to open missing.wav: No such file or directory\n"
         "missing.wav: not decoded, left out of the merge\n"
         "Kettrin: no capture could be decoded; tape.tvx not written\n"},
    };
    writeFile("kept.tvx", "the user's own");
    const std::vector<std::string> before = folderEntries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> arguments = {"--batch"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = kettrin(arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(folderEntries(), before);
    }
    EXPECT_EQ(readFile("kept.tvx"), "the user's own");

    // Replaced when asked; a capture that cannot be decoded is left out.
    const ProgramRun run =
        kettrin({"--batch", "--replace", "--merge", "kept.tvx", "missing.wav", "clean.wav"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Unable to open missing.wav: No such file or directory\n"
                       "missing.wav: not decoded, left out of the merge\n");
    EXPECT_EQ(readFile("kept.tvx"), twoLoadFile);
}

TEST_F(MergeRun, JsonLinesALoadAndTheTape)
{
    std::vector<TapeLoad> a = cleanTape();
    a[2].badStopAt = 5;
    std::vector<TapeLoad> b = cleanTape();
    b[2].badStopAt = 11;
    writeTape("a \"1\".wav", a);
    writeTape("b.wav", b);

    const ProgramRun run =
        kettrin({"--batch", "--json", "--merge", "tape.tvx", "a \"1\".wav", "b.wav"});
    EXPECT_EQ(run.status, 2);
    const std::string a1 = R"("a \\"1\\"\.wav")";
    // A load's object is the batch mode's, then where it came from.
    const std::string expected =
        R"(\{"number":1,"format":[0-9],"byteCount":41,[^\n]*"damaged":false,[^\n]*,"source":)" + a1 +
        R"(,"kind":"intact","line":"Load 1: from a \\"1\\"\.wav"\}
\{"number":2,"format":[0-9],"byteCount":300,[^\n]*"damaged":false,[^\n]*,"source":)" + a1 +
        R"(,"kind":"intact","line":"Load 2: from a \\"1\\"\.wav"\}
\{"number":3,"format":[0-9],"byteCount":11,[^\n]*"damaged":true,"damage":"badStopBit",[^\n]*,"source":"b\.wav","kind":"damaged","line":"Load 3: damaged in every capture; bad stop bit at [0-9.]+ s in b\.wav"\}
(\{"number":[456],[^\n]*\}
){3}\{"merge":"tape\.tvx","status":"damaged","captures":\[)" +
        a1 + R"(,"b\.wav"\],"loads":6,"damaged":1,"seconds":[0-9]+\.[0-9]{2}\}
)";
    EXPECT_TRUE(std::regex_match(run.out, std::regex(expected))) << run.out;
}
