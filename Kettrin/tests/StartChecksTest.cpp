// Start and the user's files: names that cannot work are refused before
// anything is decoded, and an existing load file is replaced only when the
// user says Yes. After either, the dialog stays open for another try.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "Kettrin/tests/KettrinTestSupport.h"
#include "tests/support/DeathText.h"

namespace fs = std::filesystem;

namespace {

class StartChecks : public testing::Test {
protected:
    void SetUp() override
    {
        shownMessages().clear();
        askedQuestions().clear();
    }
    void TearDown() override { questionAnswer() = true; }

    ScratchFolder folder;
};

// Every file and folder under the current folder, with its bytes.
std::map<std::string, std::string> everythingHere()
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(fs::current_path())) {
        const std::string name = fs::relative(entry.path()).string();
        found[name] = entry.is_directory() ? "(folder)" : readFile(entry.path());
    }
    return found;
}

// Takes on the unprivileged user 65534 (nobody) with its group and no other
// groups; true when the process is that user now.
bool becomeUnprivileged()
{
    constexpr uid_t nobody = 65534;
    return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0 && geteuid() == nobody;
}

// Whether this root process could become that user (a container may map no
// such user): a child that does nothing but try tells.
bool canBecomeUnprivileged()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(becomeUnprivileged() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A Start that ended before decoding: the dialog open, no load shown, no
// tree.
void expectNothingDecoded(Driver& d)
{
    EXPECT_TRUE(d.window()->isVisible());
    EXPECT_EQ(d.field(IDC_LOAD_NUMBER), "");
    EXPECT_EQ(d.tree()->topLevelItemCount(), 0);
}

// Runs a Start of the recording in a new dialog, which must refuse it with
// the line, on the standard error stream and in a message box, before
// anything is decoded, asked or changed. Returns the faults found as bits
// (0 for none), so that a process of its own can report them as its exit
// status, and writes what the Start wrote on the standard error stream
// again when asked, for such a process's reader.
int refusalFaults(const std::string& recording, const std::string& line, bool echo = false)
{
    const std::map<std::string, std::string> before = everythingHere();
    shownMessages().clear();
    askedQuestions().clear();
    testing::internal::CaptureStderr();
    bool decoded = false;
    KettrinDlg dialog;
    runDialog(dialog, [&](Driver& d) {
        d.start(recording);
        expectNothingDecoded(d);
        decoded = !d.window()->isVisible() || d.field(IDC_LOAD_NUMBER) != "" || d.tree()->topLevelItemCount() != 0;
    });
    const std::string errors = testing::internal::GetCapturedStderr();
    if (echo)
        std::fputs(errors.c_str(), stderr);
    EXPECT_EQ(errors, line);
    EXPECT_EQ(shownMessages(), std::vector<std::string>{line});
    EXPECT_TRUE(askedQuestions().empty());
    const bool changed = everythingHere() != before;
    EXPECT_FALSE(changed);
    return (decoded ? 1 : 0) | (errors != line ? 2 : 0) | (shownMessages() != std::vector<std::string>{line} ? 4 : 0) |
           (!askedQuestions().empty() ? 8 : 0) | (changed ? 16 : 0);
}

// Lets the scratch folder go whatever a case took away.
void restorePermissions()
{
    for (const auto& entry : fs::recursive_directory_iterator(fs::current_path()))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace

// Each refusal is one line, with the system's reason, on the standard error
// stream and in a message box; nothing is decoded, asked or written.
TEST_F(StartChecks, NamesThatCannotWorkAreRefusedBeforeDecoding)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string recording;
        std::string line;
    };
    const Case cases[] = {
        {"missing recording", [] {}, "missing.wav", "Unable to open missing.wav: " + reason(ENOENT) + "\n"},
        {"no name", [] {}, "", "No recording named\n"},
        {"missing folder", [] {}, "gone/tape.wav", "Unable to open gone/tape.wav: " + reason(ENOENT) + "\n"},
        {"recording is a folder", [] { fs::create_directory("side1.wav"); }, "side1.wav",
         "Unable to open side1.wav: " + reason(EISDIR) + "\n"},
        {"load file is a folder",
         [] {
             writeTwoLoadRecording("tape.wav");
             fs::create_directory("tape.tvx");
         },
         "tape.wav", "Unable to write tape.tvx: " + reason(EISDIR) + "\n"},
        // The load file would replace the recording it is decoded from.
        {"recording named as its load file", [] { writeTwoLoadRecording("rec.tvx"); }, "rec.tvx",
         "Unable to write rec.tvx: it is the recording itself\n"},
        {"load file a second name of the recording",
         [] {
             writeTwoLoadRecording("rec.wav");
             fs::create_hard_link("rec.wav", "rec.tvx");
         },
         "rec.wav", "Unable to write rec.tvx: it is the recording itself\n"},
        {"load file a link to the recording",
         [] {
             writeTwoLoadRecording("rec.wav");
             fs::create_symlink("rec.wav", "rec.tvx");
         },
         "rec.wav", "Unable to write rec.tvx: it is the recording itself\n"},
        {"recording a link to its load file",
         [] {
             writeTwoLoadRecording("rec.tvx");
             fs::create_symlink("rec.tvx", "rec.wav");
         },
         "rec.wav", "Unable to write rec.tvx: it is the recording itself\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder own;
        c.prepare();
        refusalFaults(c.recording, c.line);
    }
}

// The cases that only a user whom permissions bind meets. Each runs in a
// process of its own, which as root (as in CI) first becomes the
// unprivileged user 65534, in a scratch folder of that user's; the process
// reports what it found as its exit status.
TEST(StartChecksDeathTest, UnreadableAndUnwritableFilesAreRefusedBeforeDecoding)
{
    if (geteuid() == 0 && !canBecomeUnprivileged())
        GTEST_SKIP() << "running as root, and the user 65534 cannot be taken on here";
    struct Case {
        const char* name;
        void (*prepare)();
        const char* recording;
        std::string line;
    };
    const Case cases[] = {
        {"unreadable recording",
         [] {
             writeTwoLoadRecording("tape.wav");
             fs::permissions("tape.wav", fs::perms::none);
         },
         "tape.wav", "Unable to open tape.wav: " + reason(EACCES) + "\n"},
        {"folder without write permission",
         [] {
             fs::create_directory("tapes");
             writeTwoLoadRecording("tapes/tape.wav");
             fs::permissions("tapes", fs::perms::owner_read | fs::perms::owner_exec);
         },
         "tapes/tape.wav", "Unable to write tapes/tape.tvx: " + reason(EACCES) + "\n"},
        // The writer replaces a file through a hidden one beside it, which
        // such a folder cannot take, so a writable load file in it is no
        // help.
        {"folder without write permission, writable load file in it",
         [] {
             fs::create_directory("tapes");
             writeTwoLoadRecording("tapes/tape.wav");
             writeFile("tapes/tape.tvx", "the user's own");
             fs::permissions("tapes", fs::perms::owner_read | fs::perms::owner_exec);
         },
         "tapes/tape.wav", "Unable to write tapes/tape.tvx: " + reason(EACCES) + "\n"},
        {"load file without write permission",
         [] {
             writeTwoLoadRecording("tape.wav");
             writeFile("tape.tvx", "the user's own");
             fs::permissions("tape.tvx", fs::perms::owner_read);
         },
         "tape.wav", "Unable to write tape.tvx: " + reason(EACCES) + "\n"},
    };
    // The child makes its scratch folder in the test program's own scratch
    // root, which this folder brings about: open to the user, and removed
    // with everything in it by this process, since the child ends at once.
    ScratchFolder here;
    fs::permissions(here.path().parent_path(), fs::perms::all | fs::perms::sticky_bit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto refusedAsAUser = [&c] {
            if (geteuid() == 0 && !becomeUnprivileged())
                std::_Exit(100);
            int faults = 0;
            {
                ScratchFolder own;
                c.prepare();
                faults = refusalFaults(c.recording, c.line, true);
                restorePermissions();
            }
            // At once: what a process that ends with Qt still running leaves
            // unfreed (the font library's caches) is not under test here.
            std::_Exit(faults);
        };
        EXPECT_EXIT(refusedAsAUser(), testing::ExitedWithCode(0), c.line);
    }
}

// The dialog stays open after a refusal: the user mends the name and
// starts again.
TEST_F(StartChecks, ARefusedNameCanBeMendedAndStartedAgain)
{
    writeTwoLoadRecording("tape.wav");
    testing::internal::CaptureStderr();
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        d.start("tpae.wav");
        expectNothingDecoded(d);
        d.start("tape.wav");
        EXPECT_EQ(d.field(IDC_LOAD_NUMBER), "  2");
        EXPECT_EQ(d.tree()->topLevelItemCount(), 1);
    });
    const std::string line = "Unable to open tpae.wav: " + reason(ENOENT) + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    EXPECT_EQ(shownMessages(), std::vector<std::string>{line});
    EXPECT_TRUE(fs::exists("tape.tvx"));
}

// A refused Start, for its names or by the user's No, leaves the dialog of
// the last run as it was: its tree, its views, its five fields and its bar.
TEST_F(StartChecks, ARefusedStartLeavesTheDialogAsItWas)
{
    writeTwoLoadRecording("tape.wav");
    // What the dialog shows, a line an element.
    auto shown = [](Driver& d) {
        std::vector<std::string> lines = d.treeLines();
        lines.push_back(d.listingText());
        lines.push_back(d.hexDumpText());
        for (const int id : {IDC_FILE_DURATION, IDC_LOAD_NUMBER, IDC_BYTE_COUNT, IDC_READ_CHECKSUM,
                             IDC_CALCULATED_CHECKSUM})
            lines.push_back(d.field(id));
        const QProgressBar* bar = d.progressBar();
        lines.push_back(std::to_string(bar->minimum()) + ".." + std::to_string(bar->maximum()) + " at " +
                        std::to_string(bar->value()));
        return lines;
    };
    testing::internal::CaptureStderr();
    KettrinDlg dialog;
    runDialog(dialog, [&shown](Driver& d) {
        d.start("tape.wav");
        d.select(d.item("Load 1"));
        const std::vector<std::string> afterTheRun = shown(d);
        ASSERT_EQ(afterTheRun[0], "tape");
        const std::pair<const char*, std::string> refusals[] = {
            {"answered No", "tape.wav"},
            {"missing recording", "missing.wav"},
            {"no name", ""},
            {"the recording's own load file", "tape.tvx"},
            {"nothing but an extension", ".wav"},
            {"too long", std::string(300, 'x')},
        };
        questionAnswer() = false;
        for (const auto& [why, recording] : refusals) {
            d.start(recording);
            EXPECT_EQ(shown(d), afterTheRun) << why;
        }
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(askedQuestions().size(), 1u);
    EXPECT_EQ(shownMessages().size(), 5u);
}

// An existing load file: the real question box, No its default. Yes
// replaces the file with the decoded loads; No leaves it byte for byte as
// it was, decodes nothing and keeps the dialog open.
TEST_F(StartChecks, AnExistingLoadFileIsReplacedOnlyOnYes)
{
    const std::string usersOwn = "<TAVRO format=2 loadCount=0 fileLength=0>\n<NAME>mine</NAME>\n</TAVRO>";
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        const bool yes = answer == QMessageBox::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        ScratchFolder own;
        writeTwoLoadRecording("tape.wav");
        writeFile("tape.tvx", usersOwn);
        setQuestionFunction(nullptr);  // the real box, answered below
        QString question;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        shownMessages().clear();
        testing::internal::CaptureStderr();
        KettrinDlg dialog;
        runDialog(dialog, [&](Driver& d) {
            answerNextQuestion(answer, &question, &defaultButton);
            d.start("tape.wav");
            EXPECT_TRUE(d.window()->isVisible());
            EXPECT_EQ(d.field(IDC_LOAD_NUMBER), yes ? "  2" : "");
            EXPECT_EQ(d.tree()->topLevelItemCount(), yes ? 1 : 0);
        });
        setQuestionFunction(answerQuestion);
        EXPECT_EQ(question, "tape.tvx already exists.\nDo you want to replace it?");
        EXPECT_EQ(defaultButton, QMessageBox::No);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(shownMessages().empty());
        if (yes) {
            EXPECT_NE(readFile("tape.tvx").find("loadCount=2"), std::string::npos);
        } else {
            EXPECT_EQ(readFile("tape.tvx"), usersOwn);
        }
    }
}

// The question names the file the writer would replace, which the output
// base gives after the writer's own cuts; a new load file is not asked
// about.
TEST_F(StartChecks, TheQuestionNamesTheFileThatWouldBeReplaced)
{
    struct Case {
        std::string recording;
        std::string existing;  // empty: no load file beforehand
        std::string asked;     // empty: no question
    };
    const Case cases[] = {
        {"side1.WAV", "side1.tvx", "side1.tvx"},
        {"tape.bin.wav", "tape.tvx", "tape.tvx"},
        {"tape.bin.bin.wav", "tape.tvx", "tape.tvx"},
        {"tape.wav", "tape.bin.tvx", ""},
        {"tape.wav", "", ""},
    };
    questionAnswer() = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording + " with " + c.existing);
        ScratchFolder own;
        writeTwoLoadRecording(c.recording);
        if (!c.existing.empty())
            writeFile(c.existing, "the user's own");
        askedQuestions().clear();
        KettrinDlg dialog;
        runDialog(dialog, [&c](Driver& d) { d.start(c.recording); });
        if (c.asked.empty()) {
            EXPECT_TRUE(askedQuestions().empty());
        } else {
            EXPECT_EQ(askedQuestions(),
                      std::vector<std::string>{c.asked + " already exists.\nDo you want to replace it?"});
        }
        if (!c.existing.empty()) {
            EXPECT_EQ(readFile(c.existing), "the user's own");
        }
    }
}
