#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "platform/ui/TextView.h"
#include "platform/ui/tests/TestDialog.h"

namespace {

// Appends as a program fills a view: at the end, wherever the caret is.
void append(CEdit& view, const char* text)
{
    const int length = view.GetWindowTextLength();
    view.SetSel(length, length);
    view.ReplaceSel(text);
}

std::string hexLine(int index)
{
    char line[64];
    std::snprintf(line, sizeof line, "%04x 48 45 4c 4c 4f 2e 00 ff 10 20 30 40 50 60 70 %02x\r\n", index * 16,
                  index & 0xff);
    return line;
}

// What the user sees of a view: its pixels and its vertical scroll bar.
struct Seen {
    QImage pixels;
    int value, maximum, pageStep;
};

Seen seen(QPlainTextEdit* edit)
{
    QApplication::processEvents();
    const QScrollBar* bar = edit->verticalScrollBar();
    return {edit->viewport()->grab().toImage(), bar->value(), bar->maximum(), bar->pageStep()};
}

void expectSame(const Seen& held, const Seen& document, const std::string& what)
{
    EXPECT_EQ(held.value, document.value) << what;
    EXPECT_EQ(held.maximum, document.maximum) << what;
    EXPECT_EQ(held.pageStep, document.pageStep) << what;
    EXPECT_TRUE(held.pixels == document.pixels) << what << ": the pixels differ";
}

}  // namespace

// Held lines look as the document shows them, line for line and pixel for
// pixel, and the scroll bars range over them alike: after appending (the
// view at its end), at the start, and scrolled by the user.
TEST(TextView, HeldLinesShowAsTheDocumentShowsThem)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CEdit& view = d.listingEdit;
        auto* edit = dynamic_cast<TextView*>(view.widget());
        ASSERT_NE(edit, nullptr);
        struct Case {
            int height, lines;
            bool lastLineOpen;  // the last line without its line break
        };
        for (const Case c : {Case{164, 3, false}, Case{164, 9, false}, Case{164, 10, false}, Case{164, 11, true},
                             Case{164, 300, false}, Case{100, 300, true}, Case{37, 50, false}, Case{181, 12, false}}) {
            const std::string what = std::to_string(c.height) + " px, " + std::to_string(c.lines) + " lines";
            edit->resize(edit->width(), c.height);
            enum class Where { end, start, middle };
            for (const Where where : {Where::end, Where::start, Where::middle}) {
                view.SetWindowText("");
                for (int line = 0; line < c.lines; ++line)
                    append(view, hexLine(line).c_str());
                if (c.lastLineOpen)
                    append(view, "0000 end");
                d.UpdateWindow();
                if (where == Where::start)
                    view.SetSel(0, 0);
                if (where == Where::middle)
                    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum() / 2);
                ASSERT_TRUE(edit->holding()) << what;
                const Seen held = seen(edit);
                edit->release();
                ASSERT_FALSE(edit->holding());
                expectSame(held, seen(edit), what + " at the " + std::vector<std::string>{"end", "start", "middle"}[static_cast<int>(where)]);
            }
        }
    });
}

// A click, a key or the focus gives the view its document, with the caret
// where the user put it and the lines where they were.
TEST(TextView, TheUserComingToTheViewEditsItsLines)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CEdit& view = d.listingEdit;
        auto* edit = dynamic_cast<TextView*>(view.widget());
        ASSERT_NE(edit, nullptr);
        std::string expected;
        for (int line = 0; line < 200; ++line) {
            append(view, hexLine(line).c_str());
            expected += hexLine(line);
        }
        d.UpdateWindow();
        const int top = edit->verticalScrollBar()->value();
        ASSERT_GT(top, 150);
        ASSERT_TRUE(edit->holding());

        // The third line shown, a little way into it.
        const int lineHeight = edit->fontMetrics().height();
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(6, 2 * lineHeight + lineHeight / 2));
        EXPECT_FALSE(edit->holding());
        EXPECT_EQ(edit->verticalScrollBar()->value(), top);
        EXPECT_EQ(edit->textCursor().blockNumber(), top + 2);
        EXPECT_EQ(edit->textCursor().positionInBlock(), 0);

        QTest::keyClicks(edit, "X");
        const std::size_t at = expected.find(hexLine(top + 2));
        expected.insert(at, "X");
        CString text;
        view.GetWindowText(text);
        EXPECT_EQ(text, expected);

        // Lines appended while the user is in the view go into the document,
        // which shows the caret.
        view.SetWindowText("");
        append(view, hexLine(0).c_str());
        EXPECT_FALSE(edit->holding());
        d.UpdateWindow();
        EXPECT_EQ(edit->toPlainText(), QString::fromStdString(hexLine(0)).replace("\r\n", "\n"));
    });
}

// The held lines are the view's text; a selection, a replacement or an
// append that held lines cannot serve puts them in the document first, and
// the text stays in order.
TEST(TextView, HeldLinesAreTheWindowText)
{
    TestDialog dialog;
    dialog.run([](TestDialog& d) {
        CEdit& view = d.listingEdit;
        auto* edit = dynamic_cast<TextView*>(view.widget());
        ASSERT_NE(edit, nullptr);
        CString text;

        append(view, "010 PRINT\r\n");
        append(view, "020 GOTO 10\r\n");
        ASSERT_TRUE(edit->holding());
        view.GetWindowText(text);
        EXPECT_EQ(text, "010 PRINT\r\n020 GOTO 10\r\n");
        EXPECT_EQ(view.GetWindowTextLength(), 24);
        append(view, "caf\xc3\xa9\r\n");  // not ASCII
        EXPECT_FALSE(edit->holding());
        view.GetWindowText(text);
        EXPECT_EQ(text, "010 PRINT\r\n020 GOTO 10\r\ncaf\xc3\xa9\r\n");

        view.SetWindowText("");
        append(view, "010 PRINT\r\n");
        append(view, "020 GOTO 10\r\n");
        view.SetSel(11, 14);  // "020"
        EXPECT_FALSE(edit->holding());
        view.ReplaceSel("030");
        view.GetWindowText(text);
        EXPECT_EQ(text, "010 PRINT\r\n030 GOTO 10\r\n");

        view.SetWindowText("");
        append(view, "010 PRINT\r\n");
        view.SetSel(0, 0);  // the caret at the start: no longer an append
        view.ReplaceSel("005 REM\r\n");
        view.GetWindowText(text);
        EXPECT_EQ(text, "005 REM\r\n010 PRINT\r\n");
        EXPECT_EQ(edit->toPlainText(), "005 REM\n010 PRINT\n");
    });
}
