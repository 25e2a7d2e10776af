#pragma once

// An edit box: a QLineEdit for a single line, a QPlainTextEdit for a
// multi-line edit (ES_MULTILINE). The selection methods serve multi-line
// edits (on a single-line one they do nothing): positions count characters
// from 0, a line break as two, as "\r\n" in its window text, so
// GetWindowTextLength() is the position of the end.

#include "platform/ui/CWnd.h"

class CEdit : public CWnd {
public:
    // Selects start .. end (the caret at end); start == end puts the caret
    // there with nothing selected. A position past the end, or negative,
    // stands for the end. Unless noScroll, the view scrolls to the caret.
    void SetSel(int start, int end, bool noScroll = false);
    // Puts text in place of the selection (or at the caret) and leaves the
    // caret after it. "\r\n" becomes a line break. Without canUndo the edit's
    // undo history is dropped, so appending to a long view costs no memory
    // beyond its text. Text appended so (the caret alone at the end) is
    // gathered and goes into the view's document in one piece when the layer
    // next paints the window (UpdateWindow) or the program next waits for
    // events (GatheredText.h); every method of the layer sees it at once,
    // and each line costs the same however long the view is.
    void ReplaceSel(const char* text, bool canUndo = false);
};
