#pragma once

// Inside the dialog layer only: text appended to the end of a multi-line
// edit is gathered and goes into the edit's document in one piece. A
// document takes a piece of many lines for little more than one line costs,
// while laying out, scrolling and signalling after every line would cost
// more than the program that writes the lines.
//
// The gathered text goes in (and the view scrolls to the caret after it)
// before the layer next does anything else with the edit, before the window
// paints through the layer (CWnd::UpdateWindow), and when the program next
// waits for events. Until then the layer counts it in the edit's length, so
// appending stays appending.

#include <QObject>
#include <QPointer>
#include <QString>

class QPlainTextEdit;
class QWidget;

class GatheredText : public QObject {
public:
    // Gathers text (line breaks already Qt's "\n") for the end of the edit,
    // when the edit can take it so: text without a bare "\r" or other
    // paragraph marks, whose length in the framework's count is the text's
    // plus one a line break. Returns false, gathering nothing, otherwise.
    static bool append(QPlainTextEdit* edit, const QString& text);
    // The framework's length of the text gathered for the edit.
    static int pendingLength(const QPlainTextEdit* edit);
    // Puts what was gathered for the edit into it, the caret after it.
    static void settle(QPlainTextEdit* edit);
    // The same for every edit of the window that holds the widget.
    static void settleWindow(const QWidget* widget);

    ~GatheredText() override;

private:
    explicit GatheredText(QPlainTextEdit* edit);
    static GatheredText* find(const QPlainTextEdit* edit);
    void putIn();

    QPointer<QPlainTextEdit> edit;
    QString text;
    int length = 0;
};
