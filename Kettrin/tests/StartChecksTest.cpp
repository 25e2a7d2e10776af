// Start and the user's files: names that cannot work are refused before
// anything is decoded, and an existing load file is replaced only when the
// user says Yes. After either, the dialog stays open for another try.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "Kettrin/tests/KettrinTestSupport.h"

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

std::string reason(int error) { return std::strerror(error); }

// A Start that ended before decoding: the dialog open, no load shown, no
// tree.
void expectNothingDecoded(Driver& d)
{
    EXPECT_TRUE(d.window()->isVisible());
    EXPECT_EQ(d.field(IDC_LOAD_NUMBER), "");
    EXPECT_EQ(d.tree()->topLevelItemCount(), 0);
}

}  // namespace

// Each refusal is one line, with the system's reason, on the standard error
// stream and in a message box; nothing is decoded, asked or written.
TEST_F(StartChecks, NamesThatCannotWorkAreRefusedBeforeDecoding)
{
    const bool privileged = geteuid() == 0;  // may read and write anything
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string recording;
        std::string line;
        bool needsPermissions;  // only a user whom permissions bind sees it
    };
    const Case cases[] = {
        {"missing recording", [] {}, "missing.wav", "Unable to open missing.wav: " + reason(ENOENT) + "\n", false},
        {"no name", [] {}, "", "Unable to open : " + reason(ENOENT) + "\n", false},
        {"missing folder", [] {}, "gone/tape.wav", "Unable to open gone/tape.wav: " + reason(ENOENT) + "\n",
         false},
        {"recording is a folder", [] { fs::create_directory("side1.wav"); }, "side1.wav",
         "Unable to open side1.wav: " + reason(EISDIR) + "\n", false},
        {"load file is a folder",
         [] {
             writeTwoLoadRecording("tape.wav");
             fs::create_directory("tape.tvx");
         },
         "tape.wav", "Unable to write tape.tvx: " + reason(EISDIR) + "\n", false},
        {"unreadable recording",
         [] {
             writeTwoLoadRecording("tape.wav");
             fs::permissions("tape.wav", fs::perms::none);
         },
         "tape.wav", "Unable to open tape.wav: " + reason(EACCES) + "\n", true},
        {"folder without write permission",
         [] {
             fs::create_directory("tapes");
             writeTwoLoadRecording("tapes/tape.wav");
             fs::permissions("tapes", fs::perms::owner_read | fs::perms::owner_exec);
         },
         "tapes/tape.wav", "Unable to write tapes/tape.tvx: " + reason(EACCES) + "\n", true},
        {"load file without write permission",
         [] {
             writeTwoLoadRecording("tape.wav");
             writeFile("tape.tvx", "the user's own");
             fs::permissions("tape.tvx", fs::perms::owner_read);
         },
         "tape.wav", "Unable to write tape.tvx: " + reason(EACCES) + "\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && privileged)
            continue;
        ScratchFolder own;
        c.prepare();
        const std::map<std::string, std::string> before = everythingHere();
        shownMessages().clear();
        askedQuestions().clear();
        testing::internal::CaptureStderr();
        KettrinDlg dialog;
        runDialog(dialog, [&c](Driver& d) {
            d.start(c.recording);
            expectNothingDecoded(d);
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(shownMessages(), std::vector<std::string>{c.line});
        EXPECT_TRUE(askedQuestions().empty());
        EXPECT_EQ(everythingHere(), before);
        // Let the scratch folder go whatever the case took away.
        for (const auto& entry : fs::recursive_directory_iterator(fs::current_path()))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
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
