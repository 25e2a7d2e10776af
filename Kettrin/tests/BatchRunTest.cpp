// The batch mode, run as the program itself with no display to connect to:
// every recording named decoded into its load file beside it, one result
// line each, the damaged loads' lines, and an exit status a script can test.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Kettrin/tests/KettrinTestSupport.h"
#include "tests/support/DamagedTape.h"
#include "tests/support/FolderEntries.h"
#include "tests/support/RunProgram.h"

namespace {

// The program's environment without a display: no X server, no Wayland and
// no Qt platform named, as on a server that decodes an archive. Put back
// when the test ends.
class NoDisplay {
public:
    NoDisplay()
    {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved.emplace_back(value != nullptr, value != nullptr ? value : "");
            unsetenv(name);
        }
    }
    ~NoDisplay()
    {
        for (std::size_t i = 0; i < saved.size(); ++i)
            if (saved[i].first)
                setenv(names[i], saved[i].second.c_str(), 1);
    }

private:
    static constexpr const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::pair<bool, std::string>> saved;
};

ProgramRun kettrin(const std::vector<std::string>& arguments)
{
    NoDisplay noDisplay;
    return runProgram(KETTRIN_PROGRAM, arguments);
}

class BatchRun : public testing::Test {
protected:
    void SetUp() override
    {
        writeTwoLoadRecording("clean.wav");
        DamagedTape::build(DamagedTape::Damage::dataStopBit).signal.write("damaged.wav");
    }
    ScratchFolder folder;
};

// "NAME: N loads, D damaged, T s"
std::string resultLine(const std::string& name, int loads, int damaged)
{
    return name + ": " + std::to_string(loads) + " loads, " + std::to_string(damaged) +
           " damaged, [0-9]+\\.[0-9]{2} s\n";
}

}  // namespace

TEST_F(BatchRun, DecodesEveryRecordingWithTheStatusOfTheWorst)
{
    const std::string damagedLines =
        resultLine("damaged\\.wav", 5, 1) + "Load 3: bad stop bit at [0-9.]+ s after 123 bytes\n";
    struct Case {
        const char* name;
        std::vector<std::string> recordings;
        int status;
        std::string out;  // a pattern
        std::string err;
    };
    const Case cases[] = {
        {"all well", {"clean.wav"}, 0, resultLine("clean\\.wav", 2, 0), ""},
        {"some loads damaged", {"clean.wav", "damaged.wav"}, 2,
         resultLine("clean\\.wav", 2, 0) + damagedLines, ""},
        // One recording's failure stops none of the others.
        {"one not decoded",
         {"missing.wav", "clean.wav", "silent.wav", "self.tvx", "folder.wav", "damaged.wav"},
         1,
         resultLine("clean\\.wav", 2, 0) + damagedLines,
         "Unable to open missing.wav: No such file or directory\n"
         "missing.wav: no load file written\n"
         "Unexpected end of .wav file, unable to synchronize!\n"
         "silent.wav: no load file written\n"
         "Unable to write self.tvx: it is the recording itself\n"
         "self.tvx: no load file written\n"
         "Unable to open folder.wav: Is a directory\n"
         "folder.wav: no load file written\n"},
    };
    SyntheticWave::write("silent.wav", std::vector<unsigned char>(22050, SyntheticWave::middle));
    writeTwoLoadRecording("self.tvx");
    std::filesystem::create_directory("folder.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("clean.tvx");
        std::filesystem::remove("damaged.tvx");
        std::vector<std::string> arguments = {"--batch"};
        arguments.insert(arguments.end(), c.recordings.begin(), c.recordings.end());
        const ProgramRun run = kettrin(arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out))) << run.out;
        EXPECT_EQ(run.err, c.err);
        // The load file a Start writes; the damaged load keeps its place.
        EXPECT_EQ(readFile("clean.tvx"), twoLoadFile);
        if (c.status != 0) {
            const std::string damaged = readFile("damaged.tvx");
            EXPECT_NE(damaged.find("loadCount=5 "), std::string::npos);
            EXPECT_TRUE(std::regex_search(damaged, std::regex("loadNumber=3 [^>]* damaged=[0-9.]+>")));
        }
        EXPECT_FALSE(std::filesystem::exists("missing.tvx"));
        EXPECT_FALSE(std::filesystem::exists("silent.tvx"));
        EXPECT_EQ(readFile("self.tvx"), twoLoadRecording());
    }
}

TEST_F(BatchRun, AnExistingLoadFileIsReplacedOnlyWithReplace)
{
    writeFile("clean.tvx", "the user's own");
    ProgramRun run = kettrin({"--batch", "clean.wav"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "clean.tvx exists and is kept; --replace replaces it\n"
                       "clean.wav: no load file written\n");
    EXPECT_EQ(readFile("clean.tvx"), "the user's own");

    run = kettrin({"--replace", "--batch", "clean.wav"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile("clean.tvx"), twoLoadFile);
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"clean.tvx", "clean.wav", "damaged.wav"}));
}

TEST_F(BatchRun, BasicLoadCountAsInTheDialog)
{
    for (const char* count : {"--basic-load-count=0", "--basic-load-count"}) {
        SCOPED_TRACE(count);
        std::filesystem::remove("clean.tvx");
        std::vector<std::string> arguments = {"--batch", count};
        if (std::string(count) == "--basic-load-count")
            arguments.push_back("2");
        arguments.push_back("clean.wav");
        EXPECT_EQ(kettrin(arguments).status, 0);
        const std::string file = readFile("clean.tvx");
        // Load 1's program listed or not; load 2 holds no program.
        EXPECT_EQ(file.find("<BASIC>") != std::string::npos, std::string(count) != "--basic-load-count=0");
    }
}

TEST_F(BatchRun, WrongUseReadsAndWritesNothing)
{
    const std::string usage =
        "; usage: Kettrin --batch [--merge OUT.tvx] [--json] [--basic-load-count N] [--replace] "
        "RECORDING...\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const Case cases[] = {
        {{"--batch", "--quiet", "clean.wav"}, "Kettrin: unknown option '--quiet'" + usage},
        {{"--batch", "clean.wav", "--basic-load-count"}, "Kettrin: --basic-load-count needs a number" + usage},
        {{"--batch", "--basic-load-count", "x", "clean.wav"},
         "Kettrin: --basic-load-count takes a whole number of 0 or more, not 'x'" + usage},
        {{"--batch", "--basic-load-count=-1", "clean.wav"},
         "Kettrin: --basic-load-count takes a whole number of 0 or more, not '-1'" + usage},
        {{"--batch", "--basic-load-count", "99999999999", "clean.wav"},
         "Kettrin: --basic-load-count takes a whole number of 0 or more, not '99999999999'" + usage},
        {{"--batch"}, "Kettrin: no recording named" + usage},
        {{"--batch", "--replace", "--"}, "Kettrin: no recording named" + usage},
    };
    const std::vector<std::string> before = folderEntries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ProgramRun run = kettrin(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.line);
        EXPECT_EQ(folderEntries(), before);
    }
}

namespace {

// Runs the program with its standard output, and with `bothStreams` its
// standard error stream too, on a terminal of its own; returns what the
// terminal was sent and the exit status.
ProgramRun onATerminal(const std::vector<std::string>& arguments, bool bothStreams)
{
    ProgramRun run;
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
        return run;
    const std::string terminalName = ptsname(terminal);

    NoDisplay noDisplay;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, terminalName.c_str(), O_WRONLY | O_NOCTTY, 0);
    if (bothStreams)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> words = {KETTRIN_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, KETTRIN_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    // What the terminal holds; once it is drained, the closed other end
    // ends the reading.
    char buffer[4096];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
        run.out.append(buffer, static_cast<std::size_t>(got));
    close(terminal);
    return run;
}

}  // namespace

// On a terminal a long recording's progress shows on one line that rewrites
// itself and is wiped for the result line; the result lines are the same.
TEST_F(BatchRun, ProgressOnlyOnATerminal)
{
    const ProgramRun run = onATerminal({"--batch", "damaged.wav"}, false);
    EXPECT_EQ(run.status, 2);
    // The terminal turns each line end into a carriage return and a line end.
    EXPECT_TRUE(std::regex_match(
        run.out, std::regex("(\rdamaged\\.wav: [0-9]+ of [0-9]+ s\x1b\\[K)+\r\x1b\\[K"
                            "damaged\\.wav: 5 loads, 1 damaged, [0-9.]+ s\r\n"
                            "Load 3: bad stop bit at [0-9.]+ s after 123 bytes\r\n")))
        << run.out;
}

// A fault's line, written while the progress line shows, starts a line of
// its own on the terminal that both streams share.
TEST_F(BatchRun, ProgressIsWipedBeforeAFaultsLine)
{
    SyntheticWave::write("silent.wav", std::vector<unsigned char>(22050, SyntheticWave::middle));
    const ProgramRun run = onATerminal({"--batch", "silent.wav", "clean.wav"}, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::regex_match(
        run.out, std::regex("(\rsilent\\.wav: [0-9]+ of [0-9]+ s\x1b\\[K)+\r\x1b\\[K"
                            "Unexpected end of \\.wav file, unable to synchronize!\r\n"
                            "silent\\.wav: no load file written\r\n"
                            "(\rclean\\.wav: [0-9]+ of [0-9]+ s\x1b\\[K)+\r\x1b\\[K"
                            "clean\\.wav: 2 loads, 0 damaged, [0-9.]+ s\r\n")))
        << run.out;
}

// Two recordings of one run whose load file is the same file: the first
// writes it, the second is refused with a line naming both, replace or
// not, and the run says so in its status.
TEST_F(BatchRun, ALoadFileIsWrittenOnceARun)
{
    struct Case {
        std::vector<std::string> recordings;
        std::string loadFile;
        std::string err;
    };
    const Case cases[] = {
        {{"tape.wav", "tape.WAV"}, "tape.tvx",
         "tape.WAV: tape.tvx is written from tape.wav in this run; no load file written\n"},
        {{"game.wav", "game.bin.wav"}, "game.tvx",
         "game.bin.wav: game.tvx is written from game.wav in this run; no load file written\n"},
        // Another name of the same folder is the same file.
        {{"tape.wav", "./tape.WAV"}, "tape.tvx",
         "./tape.WAV: ./tape.tvx is written from tape.wav in this run; no load file written\n"},
    };
    writeTwoLoadRecording("tape.wav");
    writeTwoLoadRecording("game.wav");
    for (const char* second : {"tape.WAV", "game.bin.wav"})
        std::filesystem::copy_file("damaged.wav", second);
    for (const Case& c : cases) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(c.recordings[1] + (replace ? " --replace" : ""));
            std::filesystem::remove(c.loadFile);
            std::vector<std::string> arguments = {"--batch"};
            if (replace)
                arguments.push_back("--replace");
            arguments.insert(arguments.end(), c.recordings.begin(), c.recordings.end());
            const ProgramRun run = kettrin(arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(std::regex_match(run.out, std::regex(resultLine(c.recordings[0], 2, 0))))
                << run.out;
            EXPECT_EQ(run.err, c.err);
            EXPECT_EQ(readFile(c.loadFile), twoLoadFile);  // the first recording's
        }
    }
}

// The report for programs: one JSON object a recording, failures too, with
// the loads of every load file written.
TEST_F(BatchRun, JsonLinesInPlaceOfTheTextLines)
{
    writeFile("kept.tvx", "the user's own");
    writeTwoLoadRecording("kept.wav");
    const ProgramRun run = kettrin({"--batch", "--json", "clean.wav", "missing.wav", "damaged.wav",
                                    "kept.wav", "clean.WAV"});
    EXPECT_EQ(run.status, 1);
    // The reasons stay on the standard error stream, for the user.
    EXPECT_EQ(run.err, "Unable to open missing.wav: No such file or directory\n"
                       "missing.wav: no load file written\n"
                       "kept.tvx exists and is kept; --replace replaces it\n"
                       "kept.wav: no load file written\n"
                       "Unable to open clean.WAV: No such file or directory\n"
                       "clean.WAV: no load file written\n");
    const QStringList lines = QString::fromStdString(run.out).split('\n');
    ASSERT_EQ(lines.size(), 6) << run.out;  // five lines and the empty text after the last line end
    EXPECT_EQ(lines[5], "");
    std::vector<QJsonObject> objects;
    for (int i = 0; i < 5; ++i) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(lines[i].toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
        ASSERT_TRUE(document.isObject());
        objects.push_back(document.object());
    }
    const struct {
        const char* recording;
        const char* status;
        QJsonValue loadFile;
        QJsonValue reason;
        int loads;
    } expected[] = {
        {"clean.wav", "written", "clean.tvx", QJsonValue::Null, 2},
        {"missing.wav", "failed", QJsonValue::Null, "Unable to open missing.wav: No such file or directory", 0},
        {"damaged.wav", "damaged", "damaged.tvx", QJsonValue::Null, 5},
        {"kept.wav", "failed", QJsonValue::Null, "kept.tvx exists and is kept; --replace replaces it", 0},
        {"clean.WAV", "failed", QJsonValue::Null, "Unable to open clean.WAV: No such file or directory", 0},
    };
    for (int i = 0; i < 5; ++i) {
        const QJsonObject& object = objects[static_cast<std::size_t>(i)];
        SCOPED_TRACE(expected[i].recording);
        EXPECT_EQ(object.keys(), (QStringList{"loadFile", "loads", "reason", "recording", "seconds", "status"}));
        EXPECT_EQ(object["recording"], QJsonValue(expected[i].recording));
        EXPECT_EQ(object["status"], QJsonValue(expected[i].status));
        EXPECT_EQ(object["loadFile"], expected[i].loadFile);
        EXPECT_EQ(object["reason"], expected[i].reason);
        EXPECT_TRUE(object["seconds"].isDouble());
        EXPECT_EQ(object["loads"].toArray().size(), expected[i].loads);
    }
    // The clean recording's loads as its load file holds them.
    const QJsonArray clean = objects[0]["loads"].toArray();
    const struct {
        int number, format, byteCount, checkSum;
    } loads[] = {{1, 2, 32, 0xcc}, {2, 1, 25, 0xe6}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject load = clean[i].toObject();
        EXPECT_EQ(load["number"].toInt(), loads[i].number);
        EXPECT_EQ(load["format"].toInt(), loads[i].format);
        EXPECT_EQ(load["byteCount"].toInt(), loads[i].byteCount);
        EXPECT_EQ(load["checkSum"].toInt(), loads[i].checkSum);
        EXPECT_EQ(load["readCheckSum"].toInt(), loads[i].checkSum);
        EXPECT_EQ(load["damaged"], QJsonValue(false));
        EXPECT_EQ(load["damage"], QJsonValue(QJsonValue::Null));
        EXPECT_EQ(load["reading"], QJsonValue("asRecorded"));
    }
    const QJsonObject third = objects[2]["loads"].toArray()[2].toObject();
    EXPECT_EQ(third["damaged"], QJsonValue(true));
    EXPECT_EQ(third["damage"], QJsonValue("badStopBit"));
    EXPECT_GT(third["damagePlace"].toDouble(), 0.0);
}

// The program's dialog form, run as the batch mode is, with no display.
using KettrinProgram = BatchRun;

// The dialog with nowhere to show: one line and status 1 before Qt starts,
// not Qt's abort. A platform that draws without a display is Qt's to start,
// and Qt's own options reach it: a platform it does not have is its fault.
TEST_F(KettrinProgram, TheDialogWithoutADisplay)
{
    ProgramRun run = kettrin({"clean.wav"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "no display: Kettrin's dialog needs one; for a run without one, use Kettrin --batch\n");

    // Qt ends with an abort here: no core file is left behind.
    rlimit noCore = {0, 0};
    rlimit limit;
    getrlimit(RLIMIT_CORE, &limit);
    setrlimit(RLIMIT_CORE, &noCore);
    run = kettrin({"-platform", "nosuch", "clean.wav"});
    setrlimit(RLIMIT_CORE, &limit);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("\"nosuch\""), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("no display"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists("clean.tvx"));
}
