// The command line of Sondrel, run as a child process: usage, options and
// their values, output names, messages and exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/DeathText.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LoadFileText.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TapeSignal.h"
#include "tests/support/FolderEntries.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;
using namespace LoadFileText;

namespace {

const std::string banner = "Sondrel v2.0beta\nReleased January 31, 2004\n";

// One empty format-1 load with the right check sum.
std::string simpleFile(int checkSum = 0x5A)
{
    Markup load;
    load.checkSum = checkSum;
    return tavroFile({markupLoad(load)});
}

ProgramRun sondrel(const std::vector<std::string>& arguments, bool merged = false)
{
    return runProgram(SONDREL_PROGRAM, arguments, merged);
}

std::vector<std::string> wavFiles()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        if (entry.path().extension() == ".wav")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(SondrelCommandLine, NoArgumentsPrintsTheUsageOnItsStreams)
{
    ScratchFolder folder;
    const std::string out =
        "Sondrel v2.0beta\n"
        "Released December 31, 2005\n"
        "            [-f ] footer length in seconds (e.g. 2.5)\n"
        "            [-g ] gap length in seconds\n"
        "            [-h ] header length in seconds\n"
        "            [-k ] ([22050], 44100) sample rate\n"
        "            [-v ] verbosity 0-2 where 0 is silent and 2 is the most detailed\n"
        "                  Default = 1\n"
        "            [-w (.wav file name)]\n";
    const std::string err =
        "Usage:\n"
        "   Sondrel [-b ] ([8], 16) number of bits per sample in .wav file\n"
        "            [-c ] ([1], 2) number of audio channels\n"
        "            (input .bin filename)\n";
    ProgramRun run = sondrel({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, err);

    // On one stream the lines keep the order of the usage text.
    ProgramRun merged = sondrel({}, true);
    EXPECT_EQ(merged.status, 1);
    EXPECT_EQ(merged.out,
              "Sondrel v2.0beta\n"
              "Released December 31, 2005\n"
              "Usage:\n"
              "   Sondrel [-b ] ([8], 16) number of bits per sample in .wav file\n"
              "            [-c ] ([1], 2) number of audio channels\n"
              "            [-f ] footer length in seconds (e.g. 2.5)\n"
              "            [-g ] gap length in seconds\n"
              "            [-h ] header length in seconds\n"
              "            [-k ] ([22050], 44100) sample rate\n"
              "            [-v ] verbosity 0-2 where 0 is silent and 2 is the most detailed\n"
              "                  Default = 1\n"
              "            [-w (.wav file name)]\n"
              "            (input .bin filename)\n");
    EXPECT_TRUE(wavFiles().empty());
}

// --help and --version, as the first argument, answer on the standard
// output with status 0 and read nothing after them; elsewhere a double minus
// stays an invalid option (Faults).
TEST(SondrelCommandLine, HelpAndVersionAnswerOnTheStandardOutput)
{
    ScratchFolder folder;
    writeFile("in.tvx", simpleFile());
    const std::string usageText = sondrel({}, true).out;  // as one stream shows it
    ASSERT_FALSE(usageText.empty());
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"--help", "in.tvx"}, {"--help", "-x"}}) {
        ProgramRun run = sondrel(arguments);
        SCOPED_TRACE(arguments.size());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // The usage text, all of it on the standard output, and beneath it
        // every option's meaning.
        ASSERT_EQ(run.out.substr(0, usageText.size()), usageText);
        for (const char* option : {"-b ", "-c ", "-k ", "-h ", "-f ", "-g ", "-s ", "-v ", "-w ", "--help", "--version"})
            EXPECT_NE(run.out.find(std::string("\n  ") + option, usageText.size()), std::string::npos) << option;
        EXPECT_NE(run.out.find("1 or 2 channels (default 2)"), std::string::npos);
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"}, {"--version", "in.tvx"}}) {
        ProgramRun run = sondrel(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // The project's one version.
        EXPECT_EQ(run.out, "Sondrel (Tavro tape toolkit) " TAVRO_VERSION "\n");
    }
    EXPECT_TRUE(wavFiles().empty());
    EXPECT_FALSE(fs::exists("screen_0.txt"));
}

TEST(SondrelCommandLine, ConvertsAndReportsEachStep)
{
    ScratchFolder folder;
    writeFile("in.tvx", simpleFile());
    ProgramRun run = sondrel({"in.tvx"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, banner +
                           "Creating audio file in.wav\n"
                           "  Processing load 1\n"
                           "    Checksum 5a is OK!\n"
                           "Successfully created .wav file in.wav!\n");
    EXPECT_EQ(run.err, "");
    // Defaults: 22050 Hz, 8 bits, 2 channels.
    TapeSignal::Recording recording = TapeSignal::parseRecording(readBytes("in.wav"));
    EXPECT_EQ(recording.sampleRate, 22050);
    EXPECT_EQ(recording.bitsPerSample, 8);
    EXPECT_EQ(recording.channels, 2);
}

TEST(SondrelCommandLine, OutputNames)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string input;     // the file to create
        std::string wav;       // the only recording afterwards
        std::string reported;  // the name in the success line
    };
    const std::vector<Case> cases = {
        {{"-w", "song", "in.tvx"}, "in.tvx", "song.wav", "song"},
        {{"-wsong.WAV", "in.tvx"}, "in.tvx", "song.wav", "song.WAV"},
        {{"-w", "song.txt", "in.tvx"}, "in.tvx", "song.txt.wav", "song.txt"},  // only .wav is cut
        {{"game.tvx"}, "game.tvx", "game.wav", "game.wav"},
        {{"game.BIN"}, "game.BIN", "game.wav", "game.wav"},
        {{"x.tvx.bin"}, "x.tvx.bin", "x.wav", "x.wav"},
        {{"x.wav"}, "x.wav", "x.wav.wav", "x.wav.wav"},
        {{"-w", "a", "-w", "b", "in.tvx"}, "in.tvx", "b.wav", "b"},   // the last value counts
        {{"in.tvx", "-x", "-w", "other"}, "in.tvx", "in.wav", "in.wav"},  // after the input: ignored
        {{"-", "in.tvx"}, "in.tvx", "in.wav", "in.wav"},              // a lone minus is skipped
        {{"-w", "-v0", "in.tvx"}, "in.tvx", "-v0.wav", "-v0"},       // a value may begin with -
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        writeFile(c.input, simpleFile());
        ProgramRun run = sondrel(c.arguments);
        SCOPED_TRACE(c.arguments[0]);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const std::string success = "Successfully created .wav file " + c.reported + "!\n";
        ASSERT_GE(run.out.size(), success.size());
        EXPECT_EQ(run.out.substr(run.out.size() - success.size()), success);
        std::vector<std::string> expected = {c.wav};
        if (c.input == "x.wav")
            expected = {"x.wav", "x.wav.wav"};
        EXPECT_EQ(wavFiles(), expected);
    }
}

TEST(SondrelCommandLine, Faults)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"-x", "in.tvx"}, "", "Invalid option x\n"},
        {{"-B16", "in.tvx"}, "", "Invalid option B\n"},
        {{"--w", "in.tvx"}, "", "Invalid option -\n"},
        {{"-v1", "--help"}, "", "Invalid option -\n"},  // --help only as the first argument
        // A value missing at the end, or an empty name.
        {{"-w"}, "", "Missing value for option -w\n"},
        {{"-v", "2", "-b"}, "", "Missing value for option -b\n"},
        {{"-w", ""}, "", "Missing value for option -w\n"},
        {{"-w", "", "in.tvx"}, "", "Missing value for option -w\n"},
        {{"-s", "", "in.tvx"}, "", "Missing value for option -s\n"},
        {{"-s"}, "", "Missing value for option -s\n"},
        {{"-w", ".wav", "in.tvx"}, banner, "Invalid output .wav filename\n"},
        {{"-w", ".WAV", "in.tvx"}, banner, "Invalid output .wav filename\n"},
        {{".BIN"}, banner, "Invalid output .wav filename\n"},
        {{"cut.tvx"}, banner, "Unexpected end of input reached\n"},
        {{"missing.tvx"}, banner, "Unable to open missing.tvx: " + reason(ENOENT) + "\n"},
        {{"-v0", "-h", "1e300", "one.tvx"}, "",
         "The loads' lengths make a recording longer than the 2147483647 bytes of a .wav file\n"},
        {{"folder.tvx"}, banner, "Unable to open folder.tvx: " + reason(EISDIR) + "\n"},
        // Values that are no numbers of their kind, before anything is read.
        {{"-h", "abc", "in.tvx"}, "", "Invalid value abc for option -h: not a number of seconds\n"},
        {{"-f", "x1", "in.tvx"}, "", "Invalid value x1 for option -f: not a number of seconds\n"},
        {{"-g1x", "in.tvx"}, "", "Invalid value 1x for option -g: not a number of seconds\n"},
        {{"-h", "inf", "in.tvx"}, "", "Invalid value inf for option -h: not a number of seconds\n"},
        {{"-f", "nan", "in.tvx"}, "", "Invalid value nan for option -f: not a number of seconds\n"},
        {{"-b", "16x", "in.tvx"}, "", "Invalid value 16x for option -b: not a whole number\n"},
        {{"-c", "", "in.tvx"}, "", "Invalid value  for option -c: not a whole number\n"},
        {{"-k44100.0", "in.tvx"}, "", "Invalid value 44100.0 for option -k: not a whole number\n"},
        {{"-vb", "in.tvx"}, "", "Invalid value b for option -v: not a whole number\n"},
        // Verbosity 0, 1 or 2, as the usage says.
        {{"-v3", "in.tvx"}, "", "Invalid value 3 for option -v: not 0, 1 or 2\n"},
        {{"-v", "-1", "in.tvx"}, "", "Invalid value -1 for option -v: not 0, 1 or 2\n"},
        {{"-b", "99999999999", "in.tvx"}, "",
         "Invalid value 99999999999 for option -b: not a whole number\n"},
        // Lengths below 0, which the reader would take for no override.
        {{"-h", "-1", "in.tvx"}, "", "Invalid value -1 for option -h: a negative number of seconds\n"},
        {{"-f-0.5", "in.tvx"}, "", "Invalid value -0.5 for option -f: a negative number of seconds\n"},
        {{"-g", "-1e-9", "in.tvx"}, "",
         "Invalid value -1e-9 for option -g: a negative number of seconds\n"},
        // The recording's format, before the input is read.
        {{"-k", "48000", "in.tvx"}, "", "Only 22050 and 44100 sample rates supported\n"},
        {{"-b", "12", "in.tvx"}, "", "Only 8 and 16 bits per sample supported\n"},
        {{"-c3", "in.tvx"}, "", "Only 1 and 2 channel .wav files supported\n"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        writeFile("in.tvx", simpleFile());
        writeFile(".BIN", simpleFile());
        writeFile("cut.tvx", simpleFile().substr(0, 60));
        writeFile("one.tvx", tavroFile({binaryLoad(1, 100, 25, {}, 0)}));  // HEADER element
        fs::create_directory("folder.tvx");
        ProgramRun run = sondrel(c.arguments);
        SCOPED_TRACE(c.err);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(wavFiles().empty());
    }
}

// Options that name no input are no run: the usage, on its streams, and
// status 1, with nothing read or written.
TEST(SondrelCommandLine, OptionsWithoutAnInputPrintTheUsage)
{
    ScratchFolder folder;
    writeFile("in.tvx", simpleFile());
    const ProgramRun usage = sondrel({});
    ASSERT_FALSE(usage.err.empty());
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-v0"}, {"-v", "0"}, {"-b16", "-w", "out"}, {"-"}, {"-v0", ""}}) {
        SCOPED_TRACE(arguments.front());
        ProgramRun run = sondrel(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, usage.out);
        EXPECT_EQ(run.err, usage.err);
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"in.tvx"});
}

// The recording's file is checked as the writer creates it before the input
// is read: a run that cannot write it says so at once, reads nothing (its
// faults go unmentioned) and leaves the screen pictures as they were.
TEST(SondrelCommandLine, OutputThatCannotBeCreatedIsRefusedFirst)
{
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"-w", "gone/out", "in.tvx"}, "Unable to open gone/out.wav: " + reason(ENOENT) + "\n"},
        {{"-w", "taken.WAV", "in.tvx"}, "Unable to open taken.wav: " + reason(EISDIR) + "\n"},
        {{"taken.tvx"}, "Unable to open taken.wav: " + reason(EISDIR) + "\n"},
        {{"-w", "gone/out", "cut.tvx"}, "Unable to open gone/out.wav: " + reason(ENOENT) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        ScratchFolder folder;
        writeFile("in.tvx", simpleFile());
        writeFile("cut.tvx", simpleFile().substr(0, 60));
        writeFile("screen_1.txt", std::string("old picture\n"));
        fs::create_directory("taken.wav");
        ProgramRun run = sondrel(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, banner);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(readFile("screen_1.txt"), "old picture\n");
        EXPECT_EQ(folderEntries(),
                  (std::vector<std::string>{"cut.tvx", "in.tvx", "screen_1.txt", "taken.wav"}));
    }
}

TEST(SondrelCommandLine, NumericValuesInTheSameArgument)
{
    ScratchFolder folder;
    writeFile("in.tvx", simpleFile());
    ProgramRun run = sondrel({"-b16", "-c1", "-k44100", "-v0", "in.tvx"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    std::vector<unsigned char> wav = readBytes("in.wav");
    ASSERT_GE(wav.size(), 44u);
    // channels 1, rate 44100, 88200 bytes a second, block 2, 16 bits
    const std::vector<unsigned char> format = {0x01, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x88, 0x58,
                                               0x01, 0x00, 0x02, 0x00, 0x10, 0x00};
    EXPECT_EQ(std::vector<unsigned char>(wav.begin() + 22, wav.begin() + 36), format);

    // The same load at 22050 Hz, 8-bit stereo carries the same bits.
    ASSERT_EQ(sondrel({"-v0", "-w", "plain", "in.tvx"}).status, 0);
    EXPECT_EQ(TapeSignal::bitsOf(wav), TapeSignal::bitsOf(readBytes("plain.wav")));
}

TEST(SondrelCommandLine, SilentRunStillReportsRepairs)
{
    ScratchFolder folder;
    writeFile("in.tvx", simpleFile(0x12));
    ProgramRun run = sondrel({"-v0", "in.tvx"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Calculated Checksum = 5a - Read Checksum = 12\nRepairing checksum\n");
    EXPECT_EQ(wavFiles(), std::vector<std::string>{"in.wav"});
}

// A refused run leaves an earlier recording of the output's name byte for
// byte: refused options and formats before anything is read, and mistakes
// in the load file before the output is opened.
TEST(SondrelCommandLine, RefusedRunsLeaveAnEarlierRecording)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string loadFile;
        std::string out;
        std::string err;
    };
    const std::string noLeader = tavroFile({"<LOAD format=1 headerLength=-3></LOAD>"});
    const std::string line99999 = tavroFile(
        {"<LOAD format=1><DATA length=0><BASIC><LINE number=99999>PRINT</LINE></BASIC></DATA></LOAD>"});
    const std::vector<Case> cases = {
        {{"-k", "48000", "-w", "t.wav", "in.tvx"}, simpleFile(), "",
         "Only 22050 and 44100 sample rates supported\n"},
        {{"-b", "12", "-w", "t.wav", "in.tvx"}, simpleFile(), "",
         "Only 8 and 16 bits per sample supported\n"},
        {{"-c", "3", "-w", "t.wav", "in.tvx"}, simpleFile(), "",
         "Only 1 and 2 channel .wav files supported\n"},
        {{"-h", "-1", "-w", "t.wav", "in.tvx"}, simpleFile(), "",
         "Invalid value -1 for option -h: a negative number of seconds\n"},
        {{"-w", "t.wav", "in.tvx"}, noLeader, banner, "Invalid headerLength -3 found in load 1\n"},
        {{"-w", "t", "in.tvx"}, line99999, banner, "Invalid line number 99999 found in load 1\n"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        writeFile("in.tvx", c.loadFile);
        writeFile("t.wav", std::string("keep\n"));
        ProgramRun run = sondrel(c.arguments);
        SCOPED_TRACE(c.err);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(readFile("t.wav"), "keep\n");
        EXPECT_EQ(folderEntries(), (std::vector<std::string>{"in.tvx", "t.wav"}));
    }
}

TEST(SondrelCommandLine, EmptyLoadFileGivesAnEmptyRecording)
{
    ScratchFolder folder;
    writeFile("none.tvx", tavroFile({}));
    ProgramRun run = sondrel({"none.tvx"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, banner +
                           "Creating audio file none.wav\n"
                           "Successfully created .wav file none.wav!\n");
    std::vector<unsigned char> wav = readBytes("none.wav");
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(TapeSignal::readLe(wav, 4, 4), 36u);
    EXPECT_EQ(TapeSignal::readLe(wav, 40, 4), 0u);
}

TEST(SondrelCommandLine, LongOutputNames)
{
    ScratchFolder folder;
    writeFile("in.tvx", simpleFile());
    // 251 characters and ".wav" fill the 255 characters a name may have.
    const std::string longest(251, 'a');
    ProgramRun run = sondrel({"-v0", "-w", longest, "in.tvx"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(fs::exists(longest + ".wav"));

    for (const std::string& name : {std::string(252, 'b'), std::string(300, 'c') + ".wav"}) {
        ProgramRun refused = sondrel({"-v0", "-w", name, "in.tvx"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "Output .wav filename is longer than 255 characters\n");
    }
    EXPECT_EQ(wavFiles().size(), 1u);
}

TEST(SondrelCommandLine, LengthOverridesReplaceElementLengthsOnly)
{
    ScratchFolder folder;
    // A binary load whose HEADER says 1.00 s, and a markup load whose LOAD
    // attribute says 0.01 s: -h replaces only the first.
    Markup markup;
    markup.gap = 0.01;
    writeFile("in.tvx", tavroFile({markupLoad(markup), binaryLoad(2, 100, 1, {}, 0)}));
    ProgramRun run = sondrel({"-v0", "-h", "0.02", "-c1", "in.tvx"});
    ASSERT_EQ(run.status, 0);
    std::vector<TapeSignal::DecodedLoad> loads =
        TapeSignal::decodeLoads(TapeSignal::bitsOf(readBytes("in.wav")));
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].leader, TapeSignal::toneBits(0.01));
    EXPECT_EQ(loads[1].leader, TapeSignal::toneBits(0.02));
}

// A recording that cannot be written whole (here a file-size limit, as a
// full disk would stop it part-way) is no success: one line names it, the
// part written goes, and an earlier recording of the name stays.
TEST(SondrelCommandLine, RecordingThatCannotBeWrittenIsNoSuccess)
{
    ScratchFolder folder;
    // 2000 zero bytes: the check sum of an empty load.
    LoadFileText::Markup load;
    load.length = 2000;
    load.checkSum = 0x5A;
    writeFile("in.tvx", LoadFileText::tavroFile({LoadFileText::markupLoad(load)}));
    writeFile("full.wav", std::string("keep\n"));
    ProgramRun run;
    {
        // The screen picture takes 16422 bytes, the recording more.
        FileSizeLimit limit(20000);
        run = sondrel({"-w", "full", "in.tvx"});
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Unable to write full.wav: " + reason(EFBIG) + "\n");
    EXPECT_EQ(run.out.find("Successfully"), std::string::npos);
    EXPECT_EQ(readFile("full.wav"), "keep\n");
    const std::vector<std::string> entries = {"full.wav", "in.tvx", "screen_1.txt"};
    EXPECT_EQ(folderEntries(), entries);

    // Without the limit the same run replaces it.
    ASSERT_EQ(sondrel({"-v0", "-w", "full", "in.tvx"}).status, 0);
    EXPECT_GT(readBytes("full.wav").size(), 20000u);
    EXPECT_EQ(folderEntries(), entries);
}

// The screen pictures are a by-product of reading: one that cannot be
// written, whether it cannot be begun or fails part-way, is a warning line
// with the reason, its earlier picture stays as it was, and the recording is
// written all the same, with status 0.
TEST(SondrelCommandLine, ScreenPictureThatCannotBeWrittenIsAWarning)
{
    const struct {
        const char* name;
        bool fullDisk;
        int error;
    } cases[] = {
        {"the picture's name is a folder", false, EISDIR},
        {"a full disk part-way through the picture", true, EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        Markup first;
        first.checkSum = 0x5A;  // right for an empty load
        Markup second = first;
        second.number = 2;
        writeFile("in.tvx", tavroFile({markupLoad(first), markupLoad(second)}));
        if (c.fullDisk)
            writeFile("screen_1.txt", std::string("old picture\n"));
        else
            fs::create_directory("screen_1.txt");
        ProgramRun run;
        {
            // The pictures take 16422 bytes each, the recording less than 4096.
            std::optional<FileSizeLimit> limit;
            if (c.fullDisk)
                limit.emplace(4096);
            run = sondrel({"-v0", "in.tvx"});
        }
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        const std::string warning = "Unable to write screen_1.txt: " + reason(c.error) + "; no picture written\n";
        const std::string secondWarning = c.fullDisk ? "Unable to write screen_2.txt: " + reason(EFBIG) +
                                                            "; no picture written\n"
                                                      : "";
        EXPECT_EQ(run.err, warning + secondWarning);
        EXPECT_EQ(TapeSignal::decodeLoads(TapeSignal::bitsOf(readBytes("in.wav"))).size(), 2u);
        if (c.fullDisk)
            EXPECT_EQ(readFile("screen_1.txt"), "old picture\n");
        else
            EXPECT_TRUE(fs::is_directory("screen_1.txt"));
        EXPECT_EQ(fs::exists("screen_2.txt"), !c.fullDisk);
        // No hidden file of a picture is left behind.
        const std::vector<std::string> entries = folderEntries();
        EXPECT_EQ(entries.size(), c.fullDisk ? 3u : 4u);
    }

    // At verbosity 1 the warning comes between the banner and the lines of
    // the recording, as it happens.
    ScratchFolder folder;
    writeFile("in.tvx", simpleFile());
    fs::create_directory("screen_1.txt");
    ProgramRun merged = sondrel({"in.tvx"}, true);
    EXPECT_EQ(merged.status, 0);
    EXPECT_EQ(merged.out, banner + "Unable to write screen_1.txt: " + reason(EISDIR) +
                              "; no picture written\n"
                              "Creating audio file in.wav\n"
                              "  Processing load 1\n"
                              "    Checksum 5a is OK!\n"
                              "Successfully created .wav file in.wav!\n");
}
