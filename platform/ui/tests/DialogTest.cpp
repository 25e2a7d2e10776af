/*
 * Tests the dialog layer through TestDialog: placement in dialog units, the Qt widget and styles
 * that each template entry yields, data exchange, keyboard and close handling, the system menu,
 * redraws and a screenshot. Each test builds a dialog and passes run a body that executes once the
 * window shows. After run returns, the test reads from events what reached the handlers. A dialog
 * object may be run more than once, and its members and recorded events carry over from one run to
 * the next.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "platform/ui/tests/TestDialog.h"

namespace {

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    // Counted across every paint the filtered widget receives, from installation onward.
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only paint events count; every other event type passes uncounted.
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets each event, paints included, still reach the widget, so counting
        // never changes what is drawn.
        return false;
    }
};

}  // namespace

TEST(CDialog, PlacesControlsInDialogUnitsOfItsFont)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        QWidget* window = d.widget();
        const QFont font = window->font();
        EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        // The template asks for size 8, and the window font takes that size in the system's
        // general font family.
        EXPECT_EQ(font.pointSize(), 8);

        // Base units: half the average width of the 52 letters, rounded,
        // and the character height.
        const QFontMetrics metrics(font);
        // The advance of all 52 letters divided by 26 is twice the average width, and adding 1
        // before halving rounds it: a 312-pixel span gives 312 / 26 = 12, then (12 + 1) / 2 = 6.
        const int unitX = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
        const int unitY = metrics.height();
        auto pixels = [&](int x, int y, int w, int h) {
            // Scales a dialog-unit value to pixels with rounding to nearest: with unitX = 6, x =
            // 289 gives (289 * 6 + 2) / 4 = 434.
            auto scale = [](int v, int unit, int part) { return (v * unit + part / 2) / part; };
            // Horizontal values are in quarters of unitX and vertical values in eighths of unitY,
            // matching the 4 and 8 divisors.
            return QRect(scale(x, unitX, 4), scale(y, unitY, 8), scale(w, unitX, 4), scale(h, unitY, 8));
        };
        // The window's client size follows the template's 358 by 342 units.
        EXPECT_EQ(window->size(), pixels(0, 0, 358, 342).size());
        EXPECT_EQ(d.controlWidget(1002)->geometry(), pixels(289, 13, 50, 14));
        EXPECT_EQ(d.controlWidget(1001)->geometry(), pixels(84, 14, 196, 14));
        EXPECT_EQ(d.controlWidget(1013)->geometry(), pixels(7, 253, 334, 82));
        EXPECT_EQ(d.controlWidget(1023)->geometry(), pixels(127, 70, 130, 83));
        // A drop-down combo box takes its natural height; the rest is its list.
        EXPECT_EQ(d.controlWidget(1018)->pos(), pixels(83, 31, 27, 124).topLeft());
        // The combo box keeps its top-left from the template, but it stays shorter than the
        // template's 124 units.
        EXPECT_LT(d.controlWidget(1018)->height(), pixels(83, 31, 27, 124).height());
        // Four horizontal and eight vertical dialog units map to exactly one base unit each.
        EXPECT_EQ(d.MapDialogRect(QRect(4, 8, 4, 8)), QRect(unitX, unitY, unitX, unitY));
    });
}

TEST(CDialog, CreatesEachKindOfControlWithItsStyles)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        EXPECT_EQ(d.widget()->windowTitle(), "Kettrin");
        auto* start = qobject_cast<QPushButton*>(d.controlWidget(1002));
        auto* cancel = qobject_cast<QPushButton*>(d.controlWidget(IDCANCEL));
        ASSERT_TRUE(start && cancel);
        // Only the DefPushButton entry becomes the default button, so Enter presses Start and not
        // Cancel.
        EXPECT_TRUE(start->isDefault());
        EXPECT_FALSE(cancel->isDefault());
        EXPECT_EQ(start->text(), "Start");

        auto* name = qobject_cast<QLineEdit*>(d.controlWidget(1001));
        ASSERT_TRUE(name);
        // WS_BORDER on the file name entry gives the line edit a frame.
        EXPECT_TRUE(name->hasFrame());

        auto* listing = qobject_cast<QPlainTextEdit*>(d.controlWidget(1012));
        ASSERT_TRUE(listing);
        // The listing has ES_AUTOHSCROLL and no horizontal scroll style, so lines never wrap and
        // no horizontal bar shows, while WS_VSCROLL keeps a vertical bar always shown.
        EXPECT_EQ(listing->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_EQ(listing->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(listing->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_FALSE(listing->isReadOnly());

        auto* count = qobject_cast<QLabel*>(d.controlWidget(1007));
        auto* duration = qobject_cast<QLabel*>(d.controlWidget(1006));
        ASSERT_TRUE(count && duration);
        // SS_RIGHT on 1007 right-aligns it; 1006 lacks that style and stays left-aligned.
        EXPECT_TRUE(count->alignment() & Qt::AlignRight);
        EXPECT_TRUE(duration->alignment() & Qt::AlignLeft);
        // WS_EX_STATICEDGE gives a sunken frame; the plain label 1004 gets none.
        EXPECT_EQ(count->frameShadow(), QFrame::Sunken);
        EXPECT_EQ(qobject_cast<QLabel*>(d.controlWidget(1004))->frameShape(), QFrame::NoFrame);

        auto* combo = qobject_cast<QComboBox*>(d.controlWidget(1018));
        ASSERT_TRUE(combo);
        EXPECT_TRUE(combo->isEditable());
        // The ten strings of the template entry fill the list.
        EXPECT_EQ(combo->count(), 10);

        auto* tree = qobject_cast<QTreeWidget*>(d.controlWidget(1023));
        ASSERT_TRUE(tree);
        EXPECT_TRUE(tree->isHeaderHidden());
        EXPECT_TRUE(tree->rootIsDecorated());

        auto* bar = qobject_cast<QProgressBar*>(d.controlWidget(1003));
        ASSERT_TRUE(bar);
        EXPECT_FALSE(bar->isTextVisible());

        // The group box lies behind the fields it frames.
        const QObjectList& children = d.widget()->children();
        const auto group = std::find_if(children.begin(), children.end(),
                                        [](QObject* child) { return qobject_cast<QGroupBox*>(child) != nullptr; });
        ASSERT_NE(group, children.end());
        // The group box comes before 1008 in the template, and a child's index in the list is its
        // stacking order, so the box is drawn underneath the fields inside it.
        EXPECT_LT(children.indexOf(*group), children.indexOf(d.controlWidget(1008)));

        // Tab order is creation order; statics take no focus.
        EXPECT_EQ(start->nextInFocusChain(), cancel);
        EXPECT_EQ(count->focusPolicy(), Qt::NoFocus);
    });
}

TEST(CDialog, LoadsAndSavesItsDataExchange)
{
    TestDialog dialog;
    // Members set before run are loaded into the controls by the data exchange at dialog start.
    dialog.fileName = "side1.wav";
    dialog.countText = "1";
    dialog.run([](TestDialog& d) {
        CString text;
        d.fileNameEdit.GetWindowText(text);
        EXPECT_EQ(text, "side1.wav");
        // The list is sorted "0" to "9", so "1" sits at index 1.
        EXPECT_EQ(qobject_cast<QComboBox*>(d.countCombo.widget())->currentIndex(), 1);  // the first string that begins with "1"
        d.countCombo.GetWindowText(text);
        EXPECT_EQ(text, "1");

        d.fileNameEdit.SetWindowText("tape.wav");
        d.countCombo.SetWindowText("12");
        // Saving (true) copies the controls back into fileName and countText, which the test reads
        // after run returns.
        d.UpdateData(true);
    });
    EXPECT_EQ(dialog.fileName, "tape.wav");
    EXPECT_EQ(dialog.countText, "12");

    // A value that no string begins with goes into the edit field.
    dialog.countText = "x7";
    dialog.run([](TestDialog& d) {
        CString text;
        d.countCombo.GetWindowText(text);
        EXPECT_EQ(text, "x7");
        // No list entry begins with "x", so nothing is selected and the value stays only in the
        // edit field.
        EXPECT_EQ(qobject_cast<QComboBox*>(d.countCombo.widget())->currentIndex(), -1);
    });
}

TEST(CDialog, EnterPressesTheDefaultButtonAndEscapeCancels)
{
    TestDialog dialog;
    const int result = dialog.run([](TestDialog& d) {
        // Return in the single-line name field presses Start, which records "start 1".
        QTest::keyClick(d.controlWidget(1001), Qt::Key_Return);
        // Enter in the multi-line listing also presses the default button without Ctrl.
        QTest::keyClick(d.controlWidget(1012), Qt::Key_Enter);
        // Typed into the combo box's field, then Enter.
        auto* combo = qobject_cast<QComboBox*>(d.controlWidget(1018));
        combo->lineEdit()->clear();
        QTest::keyClicks(combo, "3");
        // Start reads the combo's window text when clicked, so this press records "start 3".
        QTest::keyClick(combo, Qt::Key_Return);
        // The Start handler only records an event and does not end the dialog.
        EXPECT_TRUE(d.widget()->isVisible());
        // Ctrl+Enter breaks the line in a multi-line edit.
        QTest::keyClick(d.controlWidget(1012), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(qobject_cast<QPlainTextEdit*>(d.controlWidget(1012))->toPlainText(), "\n");
        // Escape calls OnCancel, which records "cancel" and hides the window, so the body's
        // closing EndDialog(IDOK) is skipped.
        QTest::keyClick(d.controlWidget(1012), Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"start 1", "start 1", "start 3", "cancel"}));
    // Once the window closes, each bound control wrapper holds no widget.
    EXPECT_EQ(dialog.listingEdit.widget(), nullptr);  // gone with the window
}

TEST(CDialog, CloseBoxAndCancelButtonCancel)
{
    TestDialog dialog;
    // Closing the window by its close box routes through OnCancel, just as the Cancel button does.
    EXPECT_EQ(dialog.run([](TestDialog& d) { d.widget()->close(); }), IDCANCEL);
    EXPECT_EQ(dialog.run([](TestDialog& d) { qobject_cast<QPushButton*>(d.controlWidget(IDCANCEL))->click(); }),
              IDCANCEL);
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"cancel", "cancel"}));
}

TEST(CDialog, OkButtonSavesDataAndEndsWithOk)
{
    // A second template with a single edit field and an IDOK button, used to check OK apart from
    // the main template.
    static const DialogTemplate box = {
        "Name", "MS Sans Serif", 8, 200, 40,
        {
            {1001, ControlKind::Edit, "", 7, 7, 120, 14, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
            {IDOK, ControlKind::DefPushButton, "OK", 140, 7, 50, 14, WS_TABSTOP},
        },
    };
    class NameBox : public TestDialog {
    public:
        NameBox() : TestDialog(box) {}
        CString name;

    protected:
        // Replaces TestDialog's exchange, so only the name is bound and none of the main
        // template's controls.
        void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 1001, name); }
    } nameBox;
    const int result = nameBox.run([](TestDialog& d) {
        QTest::keyClicks(d.controlWidget(1001), "tape");
        // Return presses the default IDOK button; OnOK records "ok", and the base OnOK saves the
        // data and ends the dialog.
        QTest::keyClick(d.controlWidget(1001), Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(nameBox.name, "tape");
    EXPECT_EQ(nameBox.events, std::vector<std::string>{"ok"});
}

TEST(CDialog, StaticsSendNoClicksAndEndDialogCanComeFirst)
{
    class Quick : public TestDialog {
    protected:
        bool OnInitDialog() override
        {
            // Calls CDialog's OnInitDialog directly, skipping TestDialog's, so no body timer is
            // armed.
            CDialog::OnInitDialog();
            // Ending during initialization, before the window shows, still makes DoModal return
            // the given code.
            EndDialog(7);
            return true;
        }
    } quick;
    EXPECT_EQ(quick.DoModal(), 7);

    TestDialog dialog;
    // 1007 has a click handler mapped, yet clicking the static records nothing.
    dialog.run([](TestDialog& d) { QTest::mouseClick(d.controlWidget(1007), Qt::LeftButton); });
    EXPECT_TRUE(dialog.events.empty());
}

TEST(CDialog, SystemMenuItemsReachOnSysCommand)
{
    TestDialog dialog;
    const int result = dialog.run([](TestDialog& d) {
        CMenu* menu = d.GetSystemMenu(false);
        ASSERT_NE(menu, nullptr);
        menu->AppendMenu(MF_SEPARATOR);
        // The item's id 0x10 is what reaches OnSysCommand, as 16.
        menu->AppendMenu(MF_STRING, 0x10, "&About Kettrin...");
        const QList<QAction*> actions = menu->menu().actions();
        // The menu starts with just its &Close item, and the separator and new item follow it.
        ASSERT_EQ(actions.size(), 3);
        EXPECT_EQ(actions[0]->text(), "&Close");
        EXPECT_TRUE(actions[1]->isSeparator());
        EXPECT_EQ(actions[2]->text(), "&About Kettrin...");
        actions[2]->trigger();
        // A custom system command is passed to OnSysCommand and leaves the dialog open.
        EXPECT_TRUE(d.widget()->isVisible());
        // Passing true restores the default menu and returns no menu.
        EXPECT_EQ(d.GetSystemMenu(true), nullptr);
        EXPECT_EQ(d.GetSystemMenu(false)->menu().actions().size(), 1);
        // The restored close item goes through OnSysCommand too and then cancels the dialog.
        d.GetSystemMenu(false)->menu().actions()[0]->trigger();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"system command 16", "system command 61536", "cancel"}));
    // A system menu exists only while the dialog runs.
    EXPECT_EQ(dialog.GetSystemMenu(false), nullptr);  // not running
}

TEST(CDialog, RedrawWindowPaintsAtOnceOnlyWithUpdateNow)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        // Lets the first paint happen before the counters are installed, so they count only later
        // paints.
        QApplication::processEvents();  // the first paint
        PaintCounter counter;
        PaintCounter unchanged;
        d.controlWidget(1007)->installEventFilter(&counter);
        d.controlWidget(1001)->installEventFilter(&unchanged);
        d.byteCountText.SetWindowText("0023");
        CString text;
        d.byteCountText.GetWindowText(text);
        EXPECT_EQ(text, "0023");  // at once, though not yet shown
        // Invalidating alone only schedules a paint; nothing is painted before the call returns.
        d.RedrawWindow(RDW_INVALIDATE);
        EXPECT_EQ(counter.paints, 0);
        // RDW_UPDATENOW paints synchronously, but only the control whose text changed.
        d.RedrawWindow(RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_EQ(counter.paints, 1);  // the field that changed
        EXPECT_EQ(unchanged.paints, 0);  // and nothing else
        EXPECT_EQ(qobject_cast<QLabel*>(d.controlWidget(1007))->text(), "0023");
        // RDW_ALLCHILDREN extends the immediate paint to unchanged children as well.
        d.RedrawWindow(RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_EQ(unchanged.paints, 1);
        // The filters are removed while the stack-local counters still exist.
        d.controlWidget(1007)->removeEventFilter(&counter);
        d.controlWidget(1001)->removeEventFilter(&unchanged);
        d.BringWindowToTop();
    });
}

TEST(CDialog, ScreenshotOfAFilledDialog)
{
    TestDialog dialog;
    dialog.fileName = "side1.wav";
    dialog.run([](TestDialog& d) {
        d.progress.SetRange(0, 83);
        d.progress.SetPos(40);
        CStatic duration;
        // TestDialog binds no member to 1006, so a local wrapper is attached to set its text.
        duration.attach(d.controlWidget(1006));
        duration.SetWindowText("83.70");
        d.byteCountText.SetWindowText("0023");
        HTREEITEM root = d.tree.InsertItem("side1");
        HTREEITEM load = d.tree.InsertItem("Load 1", root);
        d.tree.InsertItem("Load Format: 2", load);
        d.tree.InsertItem("Load 2", root);
        qobject_cast<QTreeWidget*>(d.tree.widget())->expandAll();
        CFont courier;
        LOGFONT description{};
        description.lfHeight = 10;
        std::snprintf(description.lfFaceName, LF_FACESIZE, "%s", "Courier");
        courier.CreateFontIndirect(&description);
        d.listingEdit.SetFont(&courier);
        // Appends twelve lines, from "010" to "0120", at the end as the program does.
        for (int line = 10; line <= 120; line += 10) {
            d.listingEdit.SetSel(d.listingEdit.GetWindowTextLength(), d.listingEdit.GetWindowTextLength());
            d.listingEdit.ReplaceSel(("0" + std::to_string(line) + " PRINT \"HELLO\"\r\n").c_str());
        }
        d.UpdateWindow();  // the fields' and the listing's new texts, shown
        // The image goes under the TAVRO_UI_SHOTS path prefix.
        const QString file = QStringLiteral(TAVRO_UI_SHOTS "/main-dialog.png");
        EXPECT_TRUE(d.widget()->grab().save(file));
    });
}

// Qt's event delivery must never be unwound by an exception: one that escapes
// a handler ends the program with one line and status 1. (Qt may have
// written lines of its own before it, such as a window system's warnings.)
TEST(CDialogDeathTest, AHandlerThatThrowsEndsTheProgramWithOneLine)
{
    class ThrowingDialog : public TestDialog {
    protected:
        void MapMessages() override
        {
            // The base mapping runs first, so the dialog's other handlers stay in place.
            TestDialog::MapMessages();
            // Select File (1000) gets a handler that throws when clicked.
            MapClicked(1000, [] { throw std::runtime_error("boom"); });
        }
    };
    // The regex accepts the message either at the start of the output or right after a newline, so
    // lines that Qt writes earlier do not matter.
    EXPECT_EXIT(
        {
            ThrowingDialog dialog;
            dialog.run([](TestDialog& d) { qobject_cast<QPushButton*>(d.controlWidget(1000))->click(); });
        },
        testing::ExitedWithCode(1), "(^|\n)Unexpected error: boom\n");
}
