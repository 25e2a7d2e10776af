#include "platform/ui/GatheredText.h"

#include <algorithm>
#include <vector>

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVariant>

namespace {

// The edits with text gathered for them: seldom more than two, so a list.
std::vector<GatheredText*>& gathering()
{
    static std::vector<GatheredText*> list;
    return list;
}

// The framework's length of an ASCII text once in a document, where every
// line break ("\r\n", or a bare "\r" or "\n") counts two; -1 for a text with
// other characters.
int asciiLength(const char* text)
{
    int length = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80)
            return -1;
        const bool pairedReturn = *c == '\r' && c[1] == '\n';
        const bool bareBreak = (*c == '\r' && !pairedReturn) || (*c == '\n' && (c == text || c[-1] != '\r'));
        length += bareBreak ? 2 : 1;
    }
    return length;
}

// The edit's property that holds the document's revision after a text that
// ended in a bare "\r" went in: while the document is unchanged since, a
// "\n" that begins the next text completes that line break.
constexpr char returnRevision[] = "tavroReturnEndsAtRevision";

bool endsInReturn(const std::string& text) { return !text.empty() && text.back() == '\r'; }

}  // namespace

GatheredText::GatheredText(QPlainTextEdit* edit) : QObject(edit), edit(edit) { gathering().push_back(this); }

GatheredText::~GatheredText()
{
    auto& list = gathering();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

GatheredText* GatheredText::find(const QPlainTextEdit* edit)
{
    for (GatheredText* gathered : gathering())
        if (gathered->edit == edit)
            return gathered;
    return nullptr;
}

bool GatheredText::append(QPlainTextEdit* edit, const char* text)
{
    GatheredText* gathered = find(edit);
    // "\r" at the end of the last text and "\n" at the start of this one are
    // one line break, as the document takes "\r\n", counted already with the
    // "\r". The break is then complete: a "\n" after it is a break of its
    // own.
    bool completesBreak = false;
    if (*text == '\n') {
        const QVariant revision = edit->property(returnRevision);
        completesBreak = gathered != nullptr ? endsInReturn(gathered->text)
                                             : revision.isValid() && revision.toInt() == edit->document()->revision();
    }
    const int length = asciiLength(completesBreak ? text + 1 : text);
    if (length < 0)
        return false;
    if (completesBreak) {
        if (gathered != nullptr) {
            // The pair goes into the document whole, as one break.
            gathered->text += '\n';
            ++text;
        } else {
            // The "\r" is in the document already, as the whole break.
            edit->setProperty(returnRevision, QVariant());
            ++text;
            if (*text == '\0')
                return true;
        }
    }
    if (gathered == nullptr) {
        gathered = new GatheredText(edit);
        // Whatever else happens first, the text is in when events are
        // handled again.
        QTimer::singleShot(0, gathered, [gathered] { gathered->putIn(); });
    }
    gathered->text += text;
    gathered->length += length;
    return true;
}

int GatheredText::pendingLength(const QPlainTextEdit* edit)
{
    const GatheredText* gathered = find(edit);
    return gathered != nullptr ? gathered->length : 0;
}

void GatheredText::settle(QPlainTextEdit* edit)
{
    if (GatheredText* gathered = find(edit))
        gathered->putIn();
}

void GatheredText::settleWindow(const QWidget* widget)
{
    const QWidget* window = widget->window();
    // putIn ends the entry, so the list is walked from a copy.
    const std::vector<GatheredText*> list = gathering();
    for (GatheredText* gathered : list)
        if (gathered->edit != nullptr && gathered->edit->window() == window)
            gathered->putIn();
}

void GatheredText::putIn()
{
    // Gone from the list at once, so what the edit does now cannot find it.
    gathering().erase(std::remove(gathering().begin(), gathering().end(), this), gathering().end());
    if (edit != nullptr && !text.empty()) {
        QTextDocument* document = edit->document();
        const bool undo = document->isUndoRedoEnabled();
        document->setUndoRedoEnabled(false);  // appended text is never undone
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        // insertText takes "\r\n", "\r" and "\n" alike as one line break.
        cursor.insertText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        edit->setTextCursor(cursor);  // and scrolls to it
        document->setUndoRedoEnabled(undo);
        edit->setProperty(returnRevision, endsInReturn(text) ? QVariant(document->revision()) : QVariant());
    }
    text.clear();
    length = 0;
    deleteLater();
}
