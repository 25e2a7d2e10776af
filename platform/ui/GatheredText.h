#pragma once

// Inside the dialog layer only: text appended to the end of a multi-line
// edit that its view cannot hold (TextView.h: a view with other text or
// the user in it, or text other than ASCII lines) is gathered and goes into
// the edit's document in one piece, and of the texts given to a static one
// after the other only the last is shown. A document takes a piece of many
// lines for little more than one line costs, while laying out, scrolling
// and signalling after every line would cost more than the program that
// writes the lines; a decoder sets a static's text for every byte it reads.
//
// The gathered text goes in (and an edit scrolls to the caret after it)
// before the layer next does anything else with the control, before the
// window paints through the layer (CWnd::UpdateWindow), and when the program
// next waits for events. Until then the layer reads the control's text with
// it (an edit's length counts it), so appending stays appending.

#include <QObject>
#include <QPointer>

#include <string>

class QLabel;
class QPlainTextEdit;
class QWidget;

class GatheredText : public QObject {
public:
    // Gathers the framework's text for the end of the edit when it is plain
    // ASCII, whose length in the framework's count is known before the
    // document has it: "\r\n" is a line break of two characters, and so is a
    // bare "\r" or "\n". Returns false, gathering nothing, otherwise.
    static bool append(QPlainTextEdit* edit, const char* text);
    // The framework's length of the text gathered for the edit.
    static int pendingLength(const QPlainTextEdit* edit);
    // The static's new text, and the one last given but not yet shown (null
    // when there is none).
    static void setText(QLabel* label, const char* text);
    static const std::string* pendingText(const QLabel* label);
    // Puts what was gathered for the control into it (an edit's caret after
    // the text).
    static void settle(QWidget* control);
    // The same for every edit of the window that holds the widget.
    static void settleWindow(const QWidget* widget);

    ~GatheredText() override;

private:
    explicit GatheredText(QWidget* control);
    static GatheredText* find(const QWidget* control);
    static GatheredText* findOrMake(QWidget* control);
    void putIn();

    QPointer<QWidget> control;
    std::string text;   // an edit's lines, as the framework gave them
    int length = 0;     // their length in the framework's count
    std::string label;  // a static's text
    bool hasLabel = false;
};
