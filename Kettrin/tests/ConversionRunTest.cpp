// Start: names, settings, decoding, the load file beside the recording, the
// tree of loads, and the faults a user must be told about.

#include <filesystem>

#include <QImage>

#include "Kettrin/Kettrin.h"
#include "Kettrin/tests/KettrinTestSupport.h"
#include "fatal/Fatal.h"
#include "tests/support/SyntheticWave.h"

namespace fs = std::filesystem;

namespace {

class ConversionRun : public testing::Test {
protected:
    void SetUp() override { shownMessages().clear(); }

    ScratchFolder folder;
};

std::vector<std::string> loadFilesHere()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        if (entry.path().extension() == ".tvx")
            names.push_back(entry.path().filename().string());
    return names;
}

const std::vector<std::string> twoLoadTree = {
    "tape",
    "  Load 1",
    "    Load Format: 2",
    "    Header Length: 1.00",
    "    Byte Count:   32",
    "    Footer Length: 0.26",
    "    Checksum: cc",
    "  Load 2",
    "    Load Format: 1",
    "    Header Length: 1.00",
    "    Byte Count:   25",
    "    Footer Length: 0.25",
    "    Checksum: e6",
};


}  // namespace

TEST_F(ConversionRun, DecodesWritesTheLoadFileAndShowsTheTree)
{
    writeTwoLoadRecording("tape.wav");
    testing::internal::CaptureStderr();
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        d.start("tape.wav");
        EXPECT_EQ(d.treeLines(), twoLoadTree);
        // Nothing expanded or selected: the tree shows its root alone.
        EXPECT_FALSE(d.tree()->topLevelItem(0)->isExpanded());
        EXPECT_TRUE(d.tree()->selectedItems().isEmpty());

        // The views hold what the writer wrote: the listing of load 1 and
        // the hex lines of both loads.
        EXPECT_EQ(d.listingText(), "010 PRINT \"HI\"\n020 GOTO 10\n");
        EXPECT_EQ(d.hexDumpText(), "0010 01 02 03 04 00 00 00 00 00 00 00 00 00 00 00 00\n"
                                   "0014 48 45 4c 4c 4f e6\n");
        // The fields show the last load; its report gives the recording's
        // length (3.24 seconds), and the bar ends full.
        EXPECT_EQ(d.field(IDC_LOAD_NUMBER), "  2");
        EXPECT_EQ(d.field(IDC_BYTE_COUNT), "0025");
        EXPECT_EQ(d.field(IDC_READ_CHECKSUM), "e6");
        EXPECT_EQ(d.field(IDC_CALCULATED_CHECKSUM), "e6");
        EXPECT_EQ(d.field(IDC_FILE_DURATION), "3.24");
        EXPECT_EQ(d.progressBar()->maximum(), 3);
        EXPECT_EQ(d.progressBar()->value(), 3);

        // A second run replaces the tree and the views.
        writeTwoLoadRecording("again.wav");
        d.start("again.wav");
        std::vector<std::string> again = twoLoadTree;
        again[0] = "again";
        EXPECT_EQ(d.treeLines(), again);
        EXPECT_EQ(d.listingText(), "010 PRINT \"HI\"\n020 GOTO 10\n");
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(shownMessages().empty());
    EXPECT_EQ(readFile("tape.tvx"), twoLoadFile);
    EXPECT_EQ(readFile("again.tvx"), twoLoadFile);
}

// A run's lines are in the views' own documents when the run ends, so that
// Qt's own widget shows, scrolls and selects them from the first click.
TEST_F(ConversionRun, TheViewsHaveTheRunsLinesInTheirDocuments)
{
    writeTwoLoadRecording("tape.wav");
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        d.start("tape.wav");
        QPlainTextEdit* dump = d.control<QPlainTextEdit>(IDC_HEX_DUMP);
        EXPECT_EQ(d.control<QPlainTextEdit>(IDC_BASIC_LISTING)->document()->toPlainText(),
                  "010 PRINT \"HI\"\n020 GOTO 10\n");
        EXPECT_EQ(dump->document()->toPlainText(), "0010 01 02 03 04 00 00 00 00 00 00 00 00 00 00 00 00\n"
                                                   "0014 48 45 4c 4c 4f e6\n");

        // A click on the first line puts the caret there.
        const QPoint firstLine(8, static_cast<int>(dump->document()->documentMargin()) + dump->fontMetrics().height() / 2);
        QTest::mouseClick(dump->viewport(), Qt::LeftButton, {}, firstLine);
        EXPECT_EQ(dump->textCursor().blockNumber(), 0);
    });
}

// The dialog after a run with load 1 selected, for a look at its layout.
TEST_F(ConversionRun, ScreenshotAfterARun)
{
    writeTwoLoadRecording("tape.wav");
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        d.start("tape.wav");
        d.select(d.item("Load 1"));
        QApplication::processEvents();
        const QImage shot = d.window()->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(KETTRIN_SHOTS "/kettrin-after-run.png"));
    });
}

// The recording's name is used as typed; the tree's root is it less
// ".wav", the load file is named after it less ".wav", ".bin" and ".tvx".
TEST_F(ConversionRun, NamesOfTheRecordingTheTreeAndTheLoadFile)
{
    struct Case {
        std::string typed;
        std::string root;      // empty: no tree
        std::string loadFile;  // empty: none written
        bool decoded;          // whether the recording was decoded at all
    };
    const Case cases[] = {
        {"side1.WAV", "side1", "side1.tvx", true},
        {"tape.bin.wav", "tape.bin", "tape.tvx", true},
        {"tape", "tape", "tape.tvx", true},
        {".wav", "", "", false},
        {".BIN.wav", "", "", false},
        // The writer cuts ".bin" once more, which leaves nothing: decoded,
        // but nothing written.
        {".bin.tvx.wav", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ScratchFolder own;
        writeTwoLoadRecording(c.typed);
        shownMessages().clear();
        testing::internal::CaptureStderr();
        KettrinDlg dialog;
        runDialog(dialog, [&c](Driver& d) {
            d.start(c.typed);
            if (c.root.empty()) {
                EXPECT_EQ(d.tree()->topLevelItemCount(), 0);
            } else {
                ASSERT_EQ(d.tree()->topLevelItemCount(), 1);
                EXPECT_EQ(d.tree()->topLevelItem(0)->text(0).toStdString(), c.root);
                EXPECT_EQ(d.tree()->topLevelItem(0)->childCount(), 2);
            }
            EXPECT_EQ(d.field(IDC_LOAD_NUMBER), c.decoded ? "  2" : "");
        });
        const std::string errors = testing::internal::GetCapturedStderr();
        if (c.loadFile.empty()) {
            EXPECT_EQ(errors, "Invalid output .wav file name\n");
            EXPECT_EQ(shownMessages(), std::vector<std::string>{"Invalid output .wav file name\n"});
            EXPECT_TRUE(loadFilesHere().empty());
        } else {
            EXPECT_EQ(errors, "");
            EXPECT_EQ(loadFilesHere(), std::vector<std::string>{c.loadFile});
        }
    }
}

// Names that do not fit the 255 characters of the name buffers, the load
// file's own name included, are refused before anything is decoded.
TEST_F(ConversionRun, NamesUpTo255Characters)
{
    struct Case {
        std::string recording;
        std::string refusal;   // empty: taken
        std::string loadFile;  // when taken
    };
    const Case cases[] = {
        {std::string(251, 'a') + ".wav", "", std::string(251, 'a') + ".tvx"},
        {std::string(251, 'b'), "", std::string(251, 'b') + ".tvx"},
        {std::string(256, 'c') + ".wav", "Recording name longer than 255 characters\n", ""},
        {std::string(252, 'd'), "Load file name longer than 255 characters\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording.size());
        if (c.recording.size() <= 255)
            writeTwoLoadRecording(c.recording);
        shownMessages().clear();
        testing::internal::CaptureStderr();
        KettrinDlg dialog;
        runDialog(dialog, [&c](Driver& d) {
            d.start(c.recording);
            EXPECT_EQ(d.tree()->topLevelItemCount(), c.refusal.empty() ? 1 : 0);
            EXPECT_EQ(d.field(IDC_LOAD_NUMBER), c.refusal.empty() ? "  2" : "");
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.refusal);
        if (c.refusal.empty()) {
            EXPECT_TRUE(shownMessages().empty());
            EXPECT_TRUE(fs::exists(c.loadFile));
        } else {
            EXPECT_EQ(shownMessages(), std::vector<std::string>{c.refusal});
        }
    }
}

// The Basic Load Count is the number that begins the combo box's text,
// chosen from its list or typed; 0 when none does.
TEST_F(ConversionRun, BasicLoadCountFromTheComboBox)
{
    writeTwoLoadRecording("tape.wav");
    struct Case {
        const char* name;
        std::function<void(Driver&)> choose;
        int count;
    };
    const Case cases[] = {
        {"3 from the list",
         [](Driver& d) {
             d.countCombo()->setFocus();
             QTest::keyClick(d.countCombo(), Qt::Key_Down);  // "1" to "2"
             QTest::keyClick(d.countCombo(), Qt::Key_Down);  // to "3"
             EXPECT_EQ(d.countCombo()->currentText(), "3");
         },
         3},
        {"12 typed", [](Driver& d) { d.typeCount("12"); }, 12},
        {"empty", [](Driver& d) { d.typeCount(""); }, 0},
        {"not a number", [](Driver& d) { d.typeCount("abc"); }, 0},
        {"a number and more", [](Driver& d) { d.typeCount(" 7 loads"); }, 7},
        {"the first 1", [](Driver&) {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KettrinDlg dialog;
        runDialog(dialog, [&c](Driver& d) {
            c.choose(d);
            d.start("tape.wav");
            // Load 1 is listed only with a count of 1 or more.
            EXPECT_EQ(d.listingText().empty(), c.count < 1);
        });
        EXPECT_EQ(KettrinDlgInspector::loadFile(dialog).getBasicLoadCount(), c.count);
    }
}

// Recordings the reader cannot decode. Each fault ends its Start, not the
// program: its line once on the standard error stream and in a message box;
// the dialog, cleared for the run, stays open without a tree; an existing
// load file keeps its bytes; the program's own notifier is back; and the
// good recording then decodes in the same dialog as it did before.
TEST_F(ConversionRun, ARecordingThatCannotBeDecodedEndsOnlyItsStart)
{
    using SyntheticWave::middle;
    writeTwoLoadRecording("tape.wav");
    writeFile("empty.wav", "");
    std::string letter;
    while (letter.size() < 5000)
        letter += "Dear reader, this is a letter and not a recording of a tape.\n";
    writeFile("letter.wav", letter);
    std::vector<unsigned char> noise(44100);
    unsigned state = 12345;  // the same noise every time
    for (unsigned char& value : noise) {
        state = state * 1103515245 + 12345;
        value = static_cast<unsigned char>(state >> 16);
    }
    SyntheticWave::write("noise.wav", noise);
    SyntheticWave::write("silent.wav", std::vector<unsigned char>(22050, middle));
    const std::string noSync = "Unexpected end of .wav file, unable to synchronize!\n";
    struct Case {
        std::string recording;
        std::string line;  // empty: whichever line the reader has for a file that is no recording
    };
    const Case cases[] = {
        {"empty.wav", ""},
        {"letter.wav", ""},
        {"noise.wav", noSync},
        {"silent.wav", noSync},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording);
        const std::string loadFile = c.recording.substr(0, c.recording.size() - 4) + ".tvx";
        writeFile(loadFile, "the user's own");
        shownMessages().clear();
        const FatalNotifier programs = setFatalNotifier(printMessage);
        FatalNotifier afterTheFault = nullptr;
        testing::internal::CaptureStderr();
        KettrinDlg dialog;
        runDialog(dialog, [&](Driver& d) {
            d.start("tape.wav");
            ASSERT_EQ(d.treeLines(), twoLoadTree);
            d.start(c.recording);
            EXPECT_TRUE(d.window()->isVisible());
            EXPECT_EQ(d.tree()->topLevelItemCount(), 0);
            EXPECT_EQ(d.listingText(), "");
            EXPECT_EQ(d.hexDumpText(), "");
            afterTheFault = setFatalNotifier(printMessage);
            d.start("tape.wav");
            EXPECT_EQ(d.treeLines(), twoLoadTree);
            EXPECT_EQ(d.field(IDC_LOAD_NUMBER), "  2");
        });
        const std::string errors = testing::internal::GetCapturedStderr();
        setFatalNotifier(programs);
        EXPECT_EQ(afterTheFault, printMessage);
        ASSERT_EQ(shownMessages().size(), 1u);
        const std::string& line = shownMessages().front();
        EXPECT_EQ(errors, line);
        if (c.line.empty()) {
            EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        } else {
            EXPECT_EQ(line, c.line);
        }
        EXPECT_EQ(readFile(loadFile), "the user's own");
        EXPECT_EQ(readFile("tape.tvx"), twoLoadFile);
    }
}

// A Start that goes on clears what the last run showed before it decodes:
// a recording that cannot be opened as one leaves the tree, the views, the
// five fields and the bar as a new dialog shows them.
TEST_F(ConversionRun, AStartThatGoesOnClearsTheLastRun)
{
    writeTwoLoadRecording("tape.wav");
    writeFile("empty.wav", "");
    testing::internal::CaptureStderr();
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        const int emptyBar = d.progressBar()->value();
        const int emptyBarsEnd = d.progressBar()->maximum();
        d.start("tape.wav");
        d.select(d.item("Load 1"));
        ASSERT_EQ(d.field(IDC_LOAD_NUMBER), "  1");  // the fields follow the selection
        d.start("empty.wav");
        EXPECT_EQ(d.tree()->topLevelItemCount(), 0);
        EXPECT_EQ(d.listingText(), "");
        EXPECT_EQ(d.hexDumpText(), "");
        for (const int id : {IDC_FILE_DURATION, IDC_LOAD_NUMBER, IDC_BYTE_COUNT, IDC_READ_CHECKSUM,
                             IDC_CALCULATED_CHECKSUM})
            EXPECT_EQ(d.field(id), "") << id;
        EXPECT_EQ(d.progressBar()->value(), emptyBar);
        EXPECT_EQ(d.progressBar()->maximum(), emptyBarsEnd);
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(shownMessages().size(), 1u);
}

// Outside a Start a fatal stop still ends the program with status 1, its
// line on the standard error stream and, before the end, in a message box
// (shown here on the standard error stream too): a Start that met a fault
// puts the program's own notifier back.
TEST_F(ConversionRun, FaultsOutsideAStartStillEndTheProgram)
{
    SyntheticWave::write("silent.wav", std::vector<unsigned char>(22050, SyntheticWave::middle));
    auto run = [this] {
        setMessageBoxFunction(printMessage);
        QTimer::singleShot(0, [this] {
            Driver d(*dynamic_cast<KettrinDlg*>(theApp.m_pMainWnd));
            d.start("silent.wav");
            // The process ends here, without its destructors: its scratch
            // folder goes first.
            std::error_code ignored;
            fs::current_path(fs::temp_directory_path(), ignored);
            fs::remove_all(folder.path(), ignored);
            if (d.window()->isVisible())
                fatalStop("A fault outside a Start\n");
        });
        theApp.InitInstance();
    };
    const std::string noSync = "Unexpected end of .wav file, unable to synchronize!\n";
    EXPECT_EXIT(run(), testing::ExitedWithCode(1),
                noSync + "message box: " + noSync + "A fault outside a Start\n" +
                    "message box: A fault outside a Start\n");
}
