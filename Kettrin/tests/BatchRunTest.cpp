// The batch mode, run as the program itself with no display to connect to:
// every recording named decoded into its load file beside it, one result
// line each, the damaged loads' lines, and an exit status a script can test.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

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
         {"missing.wav", "clean.wav", "silent.wav", "self.tvx", "damaged.wav"},
         1,
         resultLine("clean\\.wav", 2, 0) + damagedLines,
         "Unable to open missing.wav: No such file or directory\n"
         "missing.wav: no load file written\n"
         "Unexpected end of .wav file, unable to synchronize!\n"
         "silent.wav: no load file written\n"
         "Unable to write self.tvx: it is the recording itself\n"
         "self.tvx: no load file written\n"},
    };
    SyntheticWave::write("silent.wav", std::vector<unsigned char>(22050, SyntheticWave::middle));
    writeTwoLoadRecording("self.tvx");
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
        "; usage: Kettrin --batch [--json] [--basic-load-count N] [--replace] RECORDING...\n";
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

// On a terminal a long recording's progress shows on one line that rewrites
// itself and is wiped for the result line; the result lines are the same.
TEST_F(BatchRun, ProgressOnlyOnATerminal)
{
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string terminalName = ptsname(terminal);

    NoDisplay noDisplay;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, terminalName.c_str(), O_WRONLY | O_NOCTTY, 0);
    std::vector<std::string> words = {KETTRIN_PROGRAM, "--batch", "damaged.wav"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, KETTRIN_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    std::string shown;
    char buffer[4096];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, static_cast<std::size_t>(got));
        if (shown.find("after 123 bytes") != std::string::npos)
            break;
    }
    close(terminal);
    // The terminal turns each line end into a carriage return and a line end.
    EXPECT_TRUE(std::regex_match(
        shown, std::regex("(\rdamaged\\.wav: [0-9]+ of [0-9]+ s\x1b\\[K)+\r\x1b\\[K"
                          "damaged\\.wav: 5 loads, 1 damaged, [0-9.]+ s\r\n"
                          "Load 3: bad stop bit at [0-9.]+ s after 123 bytes(\r\n)?")))
        << shown;
}
