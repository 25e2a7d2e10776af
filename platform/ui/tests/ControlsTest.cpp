#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "platform/ui/tests/EqualAdvances.h"
#include "platform/ui/tests/TestDialog.h"

namespace {
// Appends as the program does: the caret to the end, the text there.
void appendAtEnd(CEdit& view, const char* text)
{
    const int length = view.GetWindowTextLength();
    view.SetSel(length, length);
    view.ReplaceSel(text);
}
}  // namespace

TEST(CWnd, WindowTextsOfEachKind)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CString text;
        d.byteCountText.SetWindowText("<b>12345</b>");  // shown as it stands
        d.byteCountText.GetWindowText(text);
        EXPECT_EQ(text, "<b>12345</b>");
        EXPECT_EQ(qobject_cast<QLabel*>(d.byteCountText.widget())->textFormat(), Qt::PlainText);

        d.listingEdit.SetWindowText("010 PRINT\r\n020 GOTO 10\r\n");
        d.listingEdit.GetWindowText(text);
        EXPECT_EQ(text, "010 PRINT\r\n020 GOTO 10\r\n");
        EXPECT_EQ(d.listingEdit.GetWindowTextLength(), static_cast<int>(text.str().size()));
        EXPECT_EQ(qobject_cast<QPlainTextEdit*>(d.listingEdit.widget())->toPlainText(), "010 PRINT\n020 GOTO 10\n");

        d.fileNameEdit.SetWindowText("caf\xc3\xa9.wav");  // UTF-8 both ways
        d.fileNameEdit.GetWindowText(text);
        EXPECT_EQ(text, "caf\xc3\xa9.wav");
        EXPECT_EQ(d.fileNameEdit.GetWindowTextLength(), 8);

        CWnd unattached;
        unattached.SetWindowText("nothing");
        unattached.GetWindowText(text);
        EXPECT_EQ(text, "");
        EXPECT_EQ(unattached.GetWindowTextLength(), 0);
        EXPECT_FALSE(unattached.RedrawWindow());
    });
}

TEST(CEdit, AppendsAtTheEndWhereverTheCaretIs)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CEdit& view = d.listingEdit;
        auto append = [&view](const char* text) { appendAtEnd(view, text); };
        append("005 PRINT X\r\n");
        view.SetSel(0, 0);  // the user's caret at the start
        append("010 \r\n");
        append("0040 00 01 02\r\n");
        CString text;
        view.GetWindowText(text);
        EXPECT_EQ(text, "005 PRINT X\r\n010 \r\n0040 00 01 02\r\n");
        EXPECT_FALSE(qobject_cast<QPlainTextEdit*>(view.widget())->document()->isUndoAvailable());

        // Positions count a line break as two: 13 .. 19 is "010 \r\n".
        view.SetSel(13, 19);
        EXPECT_FALSE(qobject_cast<QPlainTextEdit*>(view.widget())->document()->isUndoAvailable());
        view.ReplaceSel("020 GOTO 5\r\n");
        view.GetWindowText(text);
        EXPECT_EQ(text, "005 PRINT X\r\n020 GOTO 5\r\n0040 00 01 02\r\n");
        // A position between "\r" and "\n" is the end of its line.
        view.SetSel(12, 12);
        view.ReplaceSel("!");
        view.GetWindowText(text);
        EXPECT_EQ(text, "005 PRINT X!\r\n020 GOTO 5\r\n0040 00 01 02\r\n");
    });
}

// Appended lines are gathered until the window paints; the layer counts
// them at once, a bare "\r" or "\n" as a line break of two. A text with other
// than ASCII characters goes in at once, after what was gathered.
TEST(CEdit, GatheredAppendsCountAtOnce)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CEdit& view = d.listingEdit;
        auto* edit = qobject_cast<QPlainTextEdit*>(view.widget());
        auto append = [&view](const char* text) { appendAtEnd(view, text); };
        append("0000 01\r\n");
        append("0010 02\r\n");
        EXPECT_EQ(view.GetWindowTextLength(), 18);
        append("a\rb\n");
        EXPECT_EQ(view.GetWindowTextLength(), 24);
        append("caf\xc3\xa9\r\n");
        EXPECT_EQ(edit->toPlainText(), QString::fromUtf8("0000 01\n0010 02\na\nb\ncaf\xc3\xa9\n"));
        EXPECT_EQ(view.GetWindowTextLength(), 30);
        append("end");
        d.UpdateWindow();
        EXPECT_EQ(edit->toPlainText(), QString::fromUtf8("0000 01\n0010 02\na\nb\ncaf\xc3\xa9\nend"));
        EXPECT_TRUE(edit->textCursor().atEnd());
        CString text;
        view.GetWindowText(text);
        EXPECT_EQ(QString::fromUtf8(text.str().c_str()).size(), view.GetWindowTextLength());
    });
}

// A "\r" that ends one appended text and a "\n" that begins the next are
// one line break, as the document takes them, whether the window painted
// between the two or not; the count agrees with the document throughout.
TEST(CEdit, ReturnAndLineFeedOfTwoAppendsAreOneBreak)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CEdit& view = d.listingEdit;
        auto* edit = qobject_cast<QPlainTextEdit*>(view.widget());
        auto append = [&view](const char* text) { appendAtEnd(view, text); };
        for (const bool paintBetween : {false, true}) {
            SCOPED_TRACE(paintBetween);
            view.SetWindowText("");
            append("010 A\r");
            if (paintBetween)
                d.UpdateWindow();
            append("\n020 B\r\n");
            EXPECT_EQ(view.GetWindowTextLength(), 14);
            d.UpdateWindow();
            EXPECT_EQ(edit->toPlainText(), "010 A\n020 B\n");
            EXPECT_EQ(view.GetWindowTextLength(), 14);
            // A "\n" after other text is a line break of its own.
            append("\n");
            EXPECT_EQ(view.GetWindowTextLength(), 16);
            d.UpdateWindow();
            EXPECT_EQ(edit->toPlainText(), "010 A\n020 B\n\n");
        }
    });
}

// The "\n" that completes a "\r" completes its break: a "\n" that begins the
// append after it is a second break, wherever the window paints.
TEST(CEdit, LineFeedAfterACompletedBreakIsABreakOfItsOwn)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CEdit& view = d.listingEdit;
        auto* edit = qobject_cast<QPlainTextEdit*>(view.widget());
        const char* const appends[] = {"A\r", "\n", "\nB"};
        for (int paintAfter = 0; paintAfter < 4; ++paintAfter) {  // bit i: after append i
            SCOPED_TRACE(paintAfter);
            view.SetWindowText("");
            for (int i = 0; i < 3; ++i) {
                appendAtEnd(view, appends[i]);
                if (paintAfter & 1 << i)
                    d.UpdateWindow();
            }
            EXPECT_EQ(view.GetWindowTextLength(), 6);  // "A\r\n\r\nB"
            d.UpdateWindow();
            EXPECT_EQ(edit->toPlainText(), "A\n\nB");
            EXPECT_EQ(view.GetWindowTextLength(), 6);
        }
    });
}

TEST(CEdit, SetSelScrollsToTheCaretUnlessTold)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CEdit& view = d.listingEdit;
        auto* edit = qobject_cast<QPlainTextEdit*>(view.widget());
        QScrollBar* bar = edit->verticalScrollBar();
        auto caretShown = [edit] { return edit->viewport()->rect().contains(edit->cursorRect()); };
        for (int line = 0; line < 200; ++line) {
            view.SetSel(view.GetWindowTextLength(), view.GetWindowTextLength());
            view.ReplaceSel("0000 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\r\n");
        }
        // Appended lines reach the widget, and the view scrolls to them, when
        // the program next paints or waits for events.
        d.UpdateWindow();
        EXPECT_GT(bar->value(), 150);
        EXPECT_TRUE(caretShown());
        const int end = bar->value();
        view.SetSel(0, 0, true);
        EXPECT_EQ(bar->value(), end);
        EXPECT_FALSE(caretShown());
        view.SetSel(0, 0);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_TRUE(caretShown());
    });
}

TEST(CComboBox, SortsAndSelectsByPrefix)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CComboBox& combo = d.countCombo;
        auto* box = qobject_cast<QComboBox*>(combo.widget());
        EXPECT_EQ(box->count(), 10);
        EXPECT_EQ(combo.AddString("10"), 2);  // sorted between "1" and "2"
        EXPECT_EQ(combo.AddString("Apple"), 11);
        EXPECT_EQ(combo.AddString("apex"), 11);  // case aside
        EXPECT_EQ(box->currentIndex(), 1);  // the selection moved with its string

        EXPECT_EQ(combo.SelectString(-1, "1"), 1);
        EXPECT_EQ(combo.SelectString(1, "1"), 2);  // searching after "1" finds "10"
        EXPECT_EQ(combo.SelectString(2, "1"), 1);  // and comes round
        EXPECT_EQ(combo.SelectString(-1, "AP"), 11);
        CString text;
        combo.GetWindowText(text);
        EXPECT_EQ(text, "apex");
        EXPECT_EQ(combo.SelectString(-1, "x"), CB_ERR);
        EXPECT_EQ(box->currentIndex(), 11);

        // Typed text is the window text, and typing adds nothing to the list.
        box->lineEdit()->clear();
        QTest::keyClicks(box, "12");
        QTest::keyClick(box, Qt::Key_Return);
        combo.GetWindowText(text);
        EXPECT_EQ(text, "12");
        EXPECT_EQ(box->count(), 13);
    });
}

TEST(CProgressCtrl, SixteenBitRangeAndClampedPosition)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CProgressCtrl& bar = d.progress;
        int lower = -1;
        int upper = -1;
        bar.GetRange(lower, upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 100);
        EXPECT_EQ(bar.GetPos(), 0);

        bar.SetRange(0, 83);
        EXPECT_EQ(bar.SetPos(3), 0);
        EXPECT_EQ(bar.SetPos(4), 3);
        EXPECT_EQ(bar.SetPos(84), 4);  // one past the end stays at the end
        EXPECT_EQ(bar.GetPos(), 83);
        bar.SetRange(0, 10);  // a shorter recording: the bar stays full
        EXPECT_EQ(bar.GetPos(), 10);
        bar.SetRange(0, 83);
        EXPECT_EQ(bar.GetPos(), 10);

        const int longTape = 40000;
        bar.SetRange(0, static_cast<short>(longTape));
        bar.GetRange(lower, upper);
        EXPECT_EQ(upper, 40000);
        const int tooLong = 70000;
        bar.SetRange(0, static_cast<short>(tooLong));
        bar.GetRange(lower, upper);
        EXPECT_EQ(upper, 70000 - 65536);

        // An empty range shows an empty bar, not Qt's busy indicator.
        bar.SetRange(0, 0);
        bar.GetRange(lower, upper);
        EXPECT_EQ(upper, 0);
        EXPECT_EQ(bar.SetPos(11), 0);
        EXPECT_EQ(bar.GetPos(), 0);
        auto* widget = qobject_cast<QProgressBar*>(bar.widget());
        EXPECT_LT(widget->minimum(), widget->maximum());
    });
}

TEST(CTreeCtrl, InsertsWalksAndNotifies)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CTreeCtrl& tree = d.tree;
        HTREEITEM root = tree.InsertItem("side1", TVI_ROOT);
        HTREEITEM load1 = tree.InsertItem("Load 1", root);
        HTREEITEM load2 = tree.InsertItem("Load 2", root);
        HTREEITEM format = tree.InsertItem("Load Format: 2", load1);

        auto* widget = qobject_cast<QTreeWidget*>(tree.widget());
        ASSERT_EQ(widget->topLevelItemCount(), 1);
        EXPECT_EQ(widget->topLevelItem(0), root);
        ASSERT_EQ(root->childCount(), 2);  // each behind its siblings
        EXPECT_EQ(root->child(0), load1);
        EXPECT_EQ(root->child(1), load2);
        EXPECT_EQ(tree.GetParentItem(root), nullptr);
        EXPECT_EQ(tree.GetParentItem(format), load1);
        EXPECT_EQ(tree.GetItemText(load2), "Load 2");
        EXPECT_EQ(tree.GetSelectedItem(), nullptr);

        widget->setCurrentItem(load1);
        EXPECT_EQ(tree.GetSelectedItem(), load1);

        // A click, then a double click on an item, with the mouse: press,
        // release, double click.
        QApplication::processEvents();  // lays the items out
        const QRect place = widget->visualItemRect(root);
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, place.center());

        d.events.push_back("delete");
        EXPECT_TRUE(tree.DeleteAllItems());
        EXPECT_EQ(widget->topLevelItemCount(), 0);
        EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    });
    // The selection changes by program and by deletion all reach the
    // handler, which finds the new selection (or none) in place.
    const std::vector<std::string>& events = dialog.events;
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], "selected 1023 Load 1");
    EXPECT_EQ(events[1], "selected 1023 side1");
    EXPECT_NE(std::find(events.begin(), events.end(), "double click 1023"), events.end());
    const auto deleted = std::find(events.begin(), events.end(), "delete");
    ASSERT_NE(deleted, events.end());
    for (auto later = deleted + 1; later != events.end(); ++later)
        EXPECT_EQ(*later, "selected 1023 ");
}

TEST(CFont, CourierHasEqualAdvancesAndTheAskedCellHeight)
{
    CFont unmade;
    EXPECT_EQ(unmade.font(), nullptr);

    LOGFONT description{};
    description.lfHeight = 10;
    std::snprintf(description.lfFaceName, LF_FACESIZE, "%s", "Courier");
    CFont courier;
    ASSERT_TRUE(courier.CreateFontIndirect(&description));
    ASSERT_NE(courier.font(), nullptr);
    EXPECT_TRUE(hasEqualAdvances(*courier.font()));
    EXPECT_LE(QFontMetrics(*courier.font()).height(), 10);
    EXPECT_GE(QFontMetrics(*courier.font()).height(), 8);

    description.lfHeight = 20;
    CFont big;
    big.CreateFontIndirect(&description);
    EXPECT_LE(QFontMetrics(*big.font()).height(), 20);
    EXPECT_GT(QFontMetrics(*big.font()).height(), QFontMetrics(*courier.font()).height());

    TestDialog dialog;
    dialog.run([&courier](TestDialog& d) {
        d.listingEdit.SetFont(&courier);
        EXPECT_EQ(d.listingEdit.widget()->font().family(), courier.font()->family());
        CFont nothing;
        d.fileNameEdit.SetFont(&nothing);  // an unmade font changes nothing
    });
}
