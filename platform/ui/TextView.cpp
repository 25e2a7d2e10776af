#include "platform/ui/TextView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

namespace {

// Lays a line out as a plain document lays out each of its blocks: one line,
// the leading included, at the document's margin, never wrapped.
QTextLine layOut(QTextLayout& layout, const QTextDocument& document)
{
    layout.setFont(document.defaultFont());
    layout.setTextOption(document.defaultTextOption());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(qreal(INT_MAX) - 2 * document.documentMargin());
    line.setPosition(QPointF(document.documentMargin(), 0));
    layout.endLayout();
    return line;
}

// How far a line laid out so moves the next one down.
qreal advance(const QTextLine& line) { return line.height() + (line.leading() < 0 ? std::ceil(line.leading()) : 0); }

// Whether the framework's text can be held: ASCII, every line break "\r\n".
bool holdable(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80)
            return false;
        if (*c == '\r' && c[1] != '\n')
            return false;
        if (*c == '\n' && (c == text || c[-1] != '\r'))
            return false;
    }
    return true;
}

}  // namespace

TextView::TextView(QWidget* parent) : QPlainTextEdit(parent) {}

bool TextView::hold(const char* text)
{
    // A view the user is in (the focus of its window, active or not) shows
    // its caret, which only the document can.
    if (!holding() && (!document()->isEmpty() || window()->focusWidget() == this))
        return false;
    if (!holdable(text))
        return false;
    if (!holding()) {
        lineStarts.push_back(0);
        widestLine = 0;
        topLine = verticalScrollBar()->value();
    }
    const std::size_t from = held.size();
    held += text;
    for (const char* c = held.data() + from; (c = static_cast<const char*>(std::memchr(
                                                   c, '\n', held.data() + held.size() - c))) != nullptr;)
        lineStarts.push_back(static_cast<std::uint32_t>(++c - held.data()));
    caretAtStart = false;  // after the text, and the view scrolls to it
    scrollPending = true;
    showSoon();
    return true;
}

void TextView::showSoon()
{
    if (showPending)
        return;
    showPending = true;
    // Whatever else happens first, the view shows the lines when events are
    // handled again.
    QTimer::singleShot(0, this, [this] { showHeld(); });
}

void TextView::setHeldCaret(bool atStart, bool noScroll)
{
    caretAtStart = atStart;
    if (noScroll)
        return;
    if (atStart) {
        scrollPending = false;
        scrollToCaret();
    } else {
        // As after appending: the view scrolls when it next shows, so that a
        // view filling up line by line scrolls once for many lines.
        scrollPending = true;
        showSoon();
    }
}

void TextView::dropHeld()
{
    held.clear();
    held.shrink_to_fit();
    lineStarts.clear();
    lineStarts.shrink_to_fit();
    showPending = false;
    scrollPending = false;
    viewport()->update();
}

void TextView::release()
{
    if (!holding())
        return;
    const int top = topLine;
    const int left = horizontalScrollBar()->value();
    const std::string text = std::move(held);
    const bool atStart = caretAtStart;
    dropHeld();
    // The document's view starts from its own first line, so that setting
    // the held position below reaches it whatever the scroll bars held.
    verticalScrollBar()->setValue(0);
    QTextDocument* document = this->document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);  // held text was appended, never undone
    QTextCursor cursor(document);
    cursor.insertText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    document->setUndoRedoEnabled(undo);
    if (atStart)
        cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(left);
}

void TextView::showHeld()
{
    if (!showPending)
        return;
    showPending = false;
    if (scrollPending)
        scrollToCaret();
    else
        setScrollBars();
    scrollPending = false;
    viewport()->update();
}

void TextView::showHeldIn(const QWidget* widget)
{
    for (QPlainTextEdit* edit : widget->window()->findChildren<QPlainTextEdit*>())
        if (auto* view = dynamic_cast<TextView*>(edit); view != nullptr && view->holding())
            view->showHeld();
}

QString TextView::line(int index) const
{
    const std::size_t start = lineStarts[index];
    const std::size_t end = index + 1 < lineCount() ? lineStarts[index + 1] - 2 : held.size();
    return QString::fromLatin1(held.data() + start, static_cast<qsizetype>(end - start));
}

qreal TextView::lineHeight() const
{
    QTextLayout layout(QStringLiteral("0"));
    return advance(layOut(layout, *document()));
}

// The scroll bars as a plain document's view sets them: the vertical one
// counts lines, and its end shows as many whole lines from the bottom as the
// view holds below the document's top margin; the horizontal one counts
// pixels of the widest line laid out so far.
void TextView::setScrollBars()
{
    const qreal margin = document()->documentMargin();
    const qreal lineHeight = this->lineHeight();
    const int height = static_cast<int>(lineHeight);
    int shown = 0;  // whole lines from the bottom
    int maximum = 0;
    if (isVisible()) {
        const qreal room = viewport()->rect().height() - margin - 1;
        const int last = static_cast<int>(lineHeight + margin);
        if (last <= room)
            shown = height > 0 ? std::min(lineCount(), 1 + static_cast<int>((room - last) / height)) : lineCount();
        maximum = std::max(0, lineCount() - shown);
    } else {
        const int spacing = fontMetrics().lineSpacing();
        shown = spacing != 0 ? viewport()->height() / spacing : 0;
        maximum = std::max(0, lineCount() - 1);
    }
    QScrollBar* vertical = verticalScrollBar();
    const int top = topLine;
    vertical->setRange(0, maximum);
    vertical->setPageStep(shown);
    vertical->setValue(top);
    topLine = vertical->value();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, static_cast<int>(std::max(widestLine, 2 * margin)) - viewport()->width());
    horizontal->setPageStep(viewport()->width());
}

// Scrolls so that the caret's line shows: at the start the first line at the
// top; at the end the last line at the bottom, with no more lines above it
// than fit.
void TextView::scrollToCaret()
{
    setScrollBars();
    if (caretAtStart) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        return;
    }
    const qreal height = lineHeight();
    const qreal room = viewport()->rect().height();
    const qreal margin = topLine == 0 ? document()->documentMargin() : 0;
    if ((lineCount() - topLine) * height + margin >= room) {
        const int fit = height > 0 ? static_cast<int>(room / height) : lineCount();
        verticalScrollBar()->setValue(std::max(0, lineCount() - fit));
    }
    horizontalScrollBar()->setValue(0);
}

void TextView::paintEvent(QPaintEvent* event)
{
    if (!holding()) {
        QPlainTextEdit::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    painter.setPen(palette().text().color());
    const QTextDocument& document = *this->document();
    const QRect exposed = event->rect();
    const int bottom = viewport()->rect().height();
    QPointF offset(-horizontalScrollBar()->value(), topLine == 0 ? document.documentMargin() : 0);
    const qreal widest = widestLine;
    for (int index = topLine; index < lineCount() && offset.y() <= bottom; ++index) {
        QTextLayout layout(line(index));
        const QTextLine laidOut = layOut(layout, document);
        const qreal height = advance(laidOut);
        if (offset.y() + height >= exposed.top() && offset.y() <= exposed.bottom())
            layout.draw(&painter, offset, {}, exposed);
        widestLine = std::max(widestLine, laidOut.naturalTextWidth() + 2 * document.documentMargin());
        offset.ry() += height;
    }
    if (widestLine > widest)
        QTimer::singleShot(0, this, [this] {
            if (holding())
                setScrollBars();
        });
}

// Qt sets the scroll bars for its empty document on these events; held
// lines set them again, from the line that was at the top.
void TextView::setScrollBarsFrom(int top)
{
    if (!holding())
        return;
    topLine = top;
    setScrollBars();
}

void TextView::resizeEvent(QResizeEvent* event)
{
    const int top = topLine;
    QPlainTextEdit::resizeEvent(event);
    setScrollBarsFrom(top);
}

void TextView::showEvent(QShowEvent* event)
{
    const int top = topLine;
    QPlainTextEdit::showEvent(event);
    setScrollBarsFrom(top);
}

void TextView::changeEvent(QEvent* event)
{
    const int top = topLine;
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        setScrollBarsFrom(top);
}

void TextView::scrollContentsBy(int dx, int dy)
{
    if (!holding()) {
        QPlainTextEdit::scrollContentsBy(dx, dy);
        return;
    }
    topLine = verticalScrollBar()->value();
    viewport()->update();
}

// Whatever brings the user to the view needs the document.
void TextView::focusInEvent(QFocusEvent* event)
{
    release();
    QPlainTextEdit::focusInEvent(event);
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier) == 0) {
        event->ignore();
        return;
    }
    release();
    QPlainTextEdit::keyPressEvent(event);
}

void TextView::mousePressEvent(QMouseEvent* event)
{
    release();
    QPlainTextEdit::mousePressEvent(event);
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    release();
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void TextView::contextMenuEvent(QContextMenuEvent* event)
{
    release();
    QPlainTextEdit::contextMenuEvent(event);
}

void TextView::dragEnterEvent(QDragEnterEvent* event)
{
    release();
    QPlainTextEdit::dragEnterEvent(event);
}

void TextView::inputMethodEvent(QInputMethodEvent* event)
{
    release();
    QPlainTextEdit::inputMethodEvent(event);
}
