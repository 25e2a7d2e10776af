#pragma once

// Inside the dialog layer only: text appended to the end of a multi-line
// edit is gathered and goes into the edit's document in one piece, through
// one cursor insertion. A document takes a piece of many lines for little
// more than one line costs, while laying out, scrolling and signalling after
// every line would cost more than the program that writes the lines.
//
// The gathered text goes in (and the edit scrolls to the caret after it)
// before the layer next does anything else with the edit, before the window
// paints through the layer (CWnd::UpdateWindow), and when the program next
// waits for events. Until then the layer reads the edit's text with it (its
// length counts it), so appending stays appending.

#include <QObject>
#include <QPointer>

#include <string>

class QPlainTextEdit;
class QWidget;

class GatheredText : public QObject {
public:
    // Gathers the framework's text for the end of the edit when it is plain
    // ASCII, whose length in the framework's count is known before the
    // document has it: "\r\n" is a line break of two characters, and so is a
    // bare "\r" or "\n"; a "\n" that begins the text right after a "\r" that
    // ended the last one completes that break. Returns false, gathering
    // nothing, otherwise.
    static bool append(QPlainTextEdit* edit, const char* text);
    // The framework's length of the text gathered for the edit.
    static int pendingLength(const QPlainTextEdit* edit);
    // Puts what was gathered for the edit into it, the caret after the text.
    static void settle(QPlainTextEdit* edit);
    // The same for every edit of the window that holds the widget.
    static void settleWindow(const QWidget* widget);

    ~GatheredText() override;

private:
    explicit GatheredText(QPlainTextEdit* edit);
    static GatheredText* find(const QPlainTextEdit* edit);
    void putIn();

    QPointer<QPlainTextEdit> edit;
    std::string text;  // the lines, as the framework gave them
    int length = 0;    // their length in the framework's count
};
