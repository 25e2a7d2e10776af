#pragma once

// Inside the dialog layer only: the widget of a multi-line edit.
//
// A dialog's multi-line edit leaves Enter to the dialog, which presses its
// default button; Ctrl+Enter still breaks the line.
//
// Lines appended to an empty view that the user is not in are held: kept
// in one plain buffer of the framework's text and painted from it, a line at
// a time as the view shows it, exactly as Qt's document would paint them. A
// document costs some microseconds for every line it takes, whatever its
// size, and a program may fill a view with tens of thousands of lines that
// are mostly only looked at and scrolled. The lines go into the document
// (released) when something needs more than showing them: the user comes to
// the view (focus, a click, a key, a menu, a drop), or the layer selects,
// replaces or appends other than plain lines at the end; that costs what the
// document would have cost, once. A new text replaces them. Until then the
// view's text is the held text, its caret at the end or at the start, and
// its scroll bars range over the held lines as they would over the
// document's.

#include <cstdint>
#include <string>
#include <vector>

#include <QPlainTextEdit>

class TextView : public QPlainTextEdit {
public:
    explicit TextView(QWidget* parent = nullptr);

    // Holds the framework's text for the end of the view ("\r\n" line breaks,
    // ASCII only, no bare "\r" or "\n"), when the view holds text already or
    // its document is empty and the user is not in it; returns false,
    // holding nothing, otherwise.
    bool hold(const char* text);
    bool holding() const { return !lineStarts.empty(); }
    // The held text, as the framework gave it, and its length.
    const std::string& heldText() const { return held; }
    int heldLength() const { return static_cast<int>(held.size()); }
    // The caret of a held view: at the end (as appending leaves it) or at
    // the start, the view scrolled to it (unless noScroll).
    void setHeldCaret(bool atStart, bool noScroll = false);
    bool heldCaretAtStart() const { return caretAtStart; }
    // Puts the held text into the document, the caret and the scroll
    // position where they were.
    void release();
    // Drops the held text (a new text is set).
    void dropHeld();
    // The scroll bars over what was held since the view last showed, and the
    // view scrolled to the caret; the layer calls this before it paints the
    // window, and it runs when the program next waits for events.
    void showHeld();
    // The same for every held view of the window that holds the widget.
    static void showHeldIn(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    int lineCount() const { return static_cast<int>(lineStarts.size()); }
    QString line(int index) const;
    // The height of a line and the width of the widest line shown so far,
    // as the document's layout has them.
    qreal lineHeight() const;
    void showSoon();
    void setScrollBars();
    void setScrollBarsFrom(int top);
    void scrollToCaret();

    std::string held;                       // the framework's text, "\r\n" breaks
    std::vector<std::uint32_t> lineStarts;  // where each held line begins in it
    bool caretAtStart = false;
    bool showPending = false;    // held lines not yet counted by the scroll bars
    bool scrollPending = false;  // the caret not yet scrolled to
    qreal widestLine = 0;      // of the lines painted, margins included
    int topLine = 0;           // the first line shown
};
