#include "platform/ui/CEdit.h"

#include <algorithm>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include "platform/ui/GatheredText.h"
#include "platform/ui/QtText.h"

namespace {

// A position that counts each line break as two characters, turned into a
// position in Qt's document, which counts it as one. A position inside a
// line break stands for the end of its line.
int documentPosition(const QTextDocument& document, int position)
{
    const int end = document.characterCount() - 1;
    if (position >= end + document.blockCount() - 1)
        return end;  // appending: no search
    // The last block whose first character is at or before `position`:
    // block b starts at its document position plus the b line breaks before it.
    int low = 0;
    int high = document.blockCount() - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (document.findBlockByNumber(middle).position() + middle <= position)
            low = middle;
        else
            high = middle - 1;
    }
    const QTextBlock block = document.findBlockByNumber(low);
    const int intoBlock = position - (block.position() + low);
    return block.position() + std::min(intoBlock, block.length() - 1);
}

// "\r\n" from the framework's texts is one line break in Qt's.
QString withLf(const char* text) { return toQt(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

bool caretAloneAtEnd(const QPlainTextEdit& edit)
{
    const QTextCursor cursor = edit.textCursor();
    return !cursor.hasSelection() && cursor.atEnd();
}

}  // namespace

void CEdit::SetSel(int start, int end, bool noScroll)
{
    auto* edit = qobject_cast<QPlainTextEdit*>(window);
    if (edit == nullptr)
        return;
    const int length = GetWindowTextLength();
    if (start < 0 || start > length)
        start = length;
    if (end < 0 || end > length)
        end = length;
    // The caret is at the end already, after text gathered for it; the
    // view scrolls there when the text goes in.
    if (start == length && end == length && GatheredText::pendingLength(edit) > 0)
        return;
    GatheredText::settle(edit);

    const int vertical = edit->verticalScrollBar()->value();
    const int horizontal = edit->horizontalScrollBar()->value();
    QTextCursor cursor(edit->document());
    cursor.setPosition(documentPosition(*edit->document(), start));
    cursor.setPosition(documentPosition(*edit->document(), end), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    if (noScroll) {
        edit->verticalScrollBar()->setValue(vertical);
        edit->horizontalScrollBar()->setValue(horizontal);
    } else {
        edit->ensureCursorVisible();
    }
}

void CEdit::ReplaceSel(const char* text, bool canUndo)
{
    auto* edit = qobject_cast<QPlainTextEdit*>(window);
    if (edit == nullptr)
        return;
    // Appending, the common case of a long view filling up: gathered.
    if (text != nullptr && !canUndo && (GatheredText::pendingLength(edit) > 0 || caretAloneAtEnd(*edit)) &&
        GatheredText::append(edit, text))
        return;
    GatheredText::settle(edit);
    QTextDocument* document = edit->document();
    const bool undo = document->isUndoRedoEnabled();
    if (!canUndo)
        document->setUndoRedoEnabled(false);  // also drops the history
    QTextCursor cursor = edit->textCursor();
    cursor.insertText(withLf(text));
    edit->setTextCursor(cursor);  // and scrolls to it
    if (!canUndo)
        document->setUndoRedoEnabled(undo);
}
