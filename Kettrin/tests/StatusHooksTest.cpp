// The status hooks: their formats, the progress rule, and the repaint that
// keeps the dialog drawn while a run goes on.

#include <memory>

#include <QEvent>

#include "Kettrin/StatusBinding.h"
#include "Kettrin/tests/KettrinTestSupport.h"
#include "status/StatusHooks.h"

namespace {

// The hooks bound to controls of their own, without a dialog.
class StatusHooks : public testing::Test {
protected:
    void SetUp() override
    {
        attach(progressControl, progressBar);
        for (int i = 0; i < 5; ++i)
            attach(fieldControls[i], fields[i]);
        attach(listingControl, listing);
        attach(dumpControl, dump);
        StatusBinding::progress = &progressControl;
        StatusBinding::fileDurationText = &fieldControls[0];
        StatusBinding::byteCountText = &fieldControls[1];
        StatusBinding::loadNumberText = &fieldControls[2];
        StatusBinding::readChecksumText = &fieldControls[3];
        StatusBinding::calculatedChecksumText = &fieldControls[4];
        StatusBinding::basicListingEdit = &listingControl;
        StatusBinding::hexDumpEdit = &dumpControl;
        StatusBinding::lastProgressPosition = -1.0;
    }

    void TearDown() override { unbind(); }

    static void unbind() { StatusBinding::unbindAll(); }

    static void attach(CWnd& control, QWidget& widget) { control.attach(&widget); }

    // The fields as shown. The byte count and the calculated checksum get
    // their texts when the program next waits for events (or the hooks
    // paint); the others at once.
    std::string duration() const { return field(0); }
    std::string field(int index) const
    {
        QApplication::processEvents();
        return fields[index].text().toStdString();
    }

    QWidget parent;  // the controls are children, as in a dialog
    QProgressBar progressBar{&parent};
    QLabel fields[5] = {QLabel(&parent), QLabel(&parent), QLabel(&parent), QLabel(&parent), QLabel(&parent)};
    QPlainTextEdit listing{&parent};
    QPlainTextEdit dump{&parent};
    CProgressCtrl progressControl;
    CStatic fieldControls[5];
    CEdit listingControl;
    CEdit dumpControl;
};

}  // namespace

TEST_F(StatusHooks, FieldsShowTheirNumbers)
{
    showByteCount(23);
    EXPECT_EQ(field(1), "0023");
    showByteCount(12345);
    EXPECT_EQ(field(1), "12345");
    showLoadNumber(7);
    EXPECT_EQ(field(2), "  7");
    showReadChecksum(10);
    EXPECT_EQ(field(3), " a");
    showReadChecksum(0);
    EXPECT_EQ(field(3), " 0");
    showCalculatedChecksum(165);
    EXPECT_EQ(field(4), "a5");
}

TEST_F(StatusHooks, LinesGoToTheEndOfTheirViews)
{
    appendBasicLine(5, "PRINT X");
    appendBasicLine(1000, "GOTO 10");
    appendBasicLine(10, "");
    // Appended lines reach the widgets when the program next waits for
    // events (or paints through the dialog layer).
    QApplication::processEvents();
    EXPECT_EQ(listing.toPlainText().toStdString(), "005 PRINT X\n1000 GOTO 10\n010 \n");

    unsigned char data[0x50];
    for (int i = 0; i < 0x50; ++i)
        data[i] = static_cast<unsigned char>(i);
    appendHexLine(data, 0x40, 0x45, 6);
    // Wherever the user left the caret, a line goes to the end.
    dumpControl.SetSel(0, 0);
    appendHexLine(data, 0x0, 0x0f, 16);
    QApplication::processEvents();
    EXPECT_EQ(dump.toPlainText().toStdString(), "0040 40 41 42 43 44 45\n"
                                                "0000 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n");
    EXPECT_TRUE(dump.textCursor().atEnd());

    scrollBasicListingTop();
    EXPECT_EQ(listing.textCursor().position(), 0);
    scrollHexDumpTop();
    EXPECT_EQ(dump.textCursor().position(), 0);
}

TEST_F(StatusHooks, ProgressShowsOnlyPositionsThatDoNotGoBack)
{
    updateProgress(2.3, 83.7);
    EXPECT_EQ(progressBar.minimum(), 0);
    EXPECT_EQ(progressBar.maximum(), 83);
    EXPECT_EQ(progressBar.value(), 3);
    EXPECT_EQ(duration(), "83.70");
    updateProgress(2.6, 83.7);
    EXPECT_EQ(progressBar.value(), 4);

    // Below the last shown position: nothing changes.
    updateProgress(2.5, 50.0);
    EXPECT_EQ(progressBar.maximum(), 83);
    EXPECT_EQ(progressBar.value(), 4);
    EXPECT_EQ(duration(), "83.70");

    // A negative duration leaves the text; the bar still moves. The same
    // position is shown again.
    updateProgress(3.0, -1.0);
    EXPECT_EQ(duration(), "83.70");
    updateProgress(3.0, 83.5);
    EXPECT_EQ(duration(), "83.50");

    // A load's end reports 10 of 10: the bar's position 11 is held to its
    // range by the bar, and every later report below 10 seconds is dropped.
    updateProgress(10.0, 10.0);
    EXPECT_EQ(progressBar.maximum(), 10);
    EXPECT_EQ(progressBar.value(), 10);
    EXPECT_EQ(duration(), "10.00");
    updateProgress(9.9, 83.7);
    EXPECT_EQ(progressBar.maximum(), 10);
    EXPECT_EQ(duration(), "10.00");
}

// The bar's range is 16 bits. Up to 65,535 seconds it counts seconds; a
// longer recording is counted in 65,535 equal steps, so the bar still
// fills as the run goes on and ends full.
TEST_F(StatusHooks, ProgressOfAnyLengthEndsWithAFullBar)
{
    struct Case {
        double duration;
        int top;  // the bar's end
    };
    const Case cases[] = {
        {40000.0, 40000}, {65535.9, 65535}, {65536.0, 65535},      {70000.0, 65535},
        {18.5 * 3600, 65535}, {1e6, 65535}, {2147483648.0, 65535}, {1e300, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        StatusBinding::lastProgressPosition = -1.0;
        updateProgress(0.0, c.duration);
        int lower = 0;
        int upper = 0;
        progressControl.GetRange(lower, upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, c.top);
        EXPECT_LE(progressBar.value(), 1);
        updateProgress(c.duration / 2, c.duration);
        EXPECT_NEAR(progressBar.value(), c.top / 2, 2);
        updateProgress(c.duration, c.duration);
        EXPECT_EQ(progressBar.value(), c.top);
        EXPECT_EQ(progressBar.maximum(), c.top);
    }
}

// Before the first Start nothing is bound, and no hook has an effect.
TEST_F(StatusHooks, UnboundHooksDoNothing)
{
    unbind();
    const int position = progressBar.value();
    updateProgress(1.0, 2.0);
    showByteCount(1);
    showLoadNumber(1);
    showReadChecksum(1);
    showCalculatedChecksum(1);
    appendBasicLine(10, "REM");
    const unsigned char data[16] = {};
    appendHexLine(data, 0, 15, 16);
    appendToEdit(nullptr, "text");
    scrollBasicListingTop();
    scrollHexDumpTop();
    EXPECT_EQ(progressBar.value(), position);
    EXPECT_EQ(duration(), "");
    EXPECT_EQ(field(1), "");
    EXPECT_EQ(listing.toPlainText(), "");
    EXPECT_EQ(dump.toPlainText(), "");
}

namespace {

// A last paint whose interval has not run out however slowly the test runs.
std::chrono::steady_clock::time_point notYetDue() { return std::chrono::steady_clock::now() + std::chrono::hours(1); }

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

}  // namespace

// Within a run no events are handled, so the hooks paint the dialog
// themselves: an accepted report paints what changed before it returns, at
// most once in paintInterval, and brings the dialog in front of the user's
// other windows; a dropped report paints nothing. What a report left
// unpainted is painted by the dialog's UpdateWindow, as at a run's end.
TEST(StatusHooksInARun, AcceptedReportsPaintTheDialogAtOnce)
{
    ScratchFolder folder;
    writeTwoLoadRecording("tape.wav");
    auto dialog = std::make_unique<KettrinDlg>();
    runDialog(*dialog, [](Driver& d) {
        d.start("tape.wav");  // binds the hooks to this dialog
        QApplication::processEvents();

        // Another window in front: one of the dialog's own, since the modal
        // dialog blocks the activation of any other of the program's windows.
        QWidget other(d.window(), Qt::Window);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&other] { return QApplication::activeWindow() == &other; }));
        d.dialog.UpdateWindow();  // what the change of window left to paint

        PaintCounter window;
        PaintCounter bar;
        PaintCounter tree;
        d.window()->installEventFilter(&window);
        d.progressBar()->installEventFilter(&bar);
        d.tree()->viewport()->installEventFilter(&tree);
        StatusBinding::lastPaint = {};  // a paint is due
        updateProgress(20.0, 30.0);
        EXPECT_GT(window.paints, 0);
        EXPECT_GT(bar.paints, 0);
        EXPECT_EQ(tree.paints, 0);  // unchanged, so not painted again
        EXPECT_EQ(d.progressBar()->maximum(), 30);
        EXPECT_EQ(d.field(IDC_FILE_DURATION), "30.00");
        EXPECT_TRUE(QTest::qWaitFor([&d] { return QApplication::activeWindow() == d.window(); }));

        // Right after a paint: the duration changes, the screen waits.
        PaintCounter duration;
        QWidget* durationField = d.control<QLabel>(IDC_FILE_DURATION);
        durationField->installEventFilter(&duration);
        StatusBinding::lastPaint = notYetDue();
        updateProgress(25.0, 31.0);
        EXPECT_EQ(duration.paints, 0);
        d.dialog.UpdateWindow();
        EXPECT_EQ(duration.paints, 1);
        EXPECT_EQ(d.field(IDC_FILE_DURATION), "31.00");
        durationField->removeEventFilter(&duration);

        // The byte count and the calculated checksum, set for every byte,
        // reach their fields with the next paint.
        showByteCount(1234);
        showCalculatedChecksum(0xa5);
        StatusBinding::lastPaint = notYetDue();
        updateProgress(26.0, 31.0);
        EXPECT_NE(d.field(IDC_BYTE_COUNT), "1234");
        StatusBinding::lastPaint = {};
        updateProgress(27.0, 31.0);
        EXPECT_EQ(d.field(IDC_BYTE_COUNT), "1234");
        EXPECT_EQ(d.field(IDC_CALCULATED_CHECKSUM), "a5");

        window.paints = 0;
        StatusBinding::lastPaint = {};
        updateProgress(5.0, 30.0);
        EXPECT_EQ(window.paints, 0);
        d.window()->removeEventFilter(&window);
        d.progressBar()->removeEventFilter(&bar);
        d.tree()->viewport()->removeEventFilter(&tree);
    });
    dialog.reset();
    // The dialog gone, the hooks no longer point at it.
    EXPECT_EQ(StatusBinding::statusDialog, nullptr);
    EXPECT_EQ(StatusBinding::progress, nullptr);
}
