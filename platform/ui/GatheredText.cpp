#include "platform/ui/GatheredText.h"

#include <algorithm>
#include <vector>

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

// The edits with text gathered for them: seldom more than two, so a list.
std::vector<GatheredText*>& gathering()
{
    static std::vector<GatheredText*> list;
    return list;
}

// Characters that QTextCursor::insertText turns into a new paragraph,
// besides "\n": with them, the framework's count of the text is not known
// before the document has it.
bool hasOtherBreaks(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\r' || c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
    });
}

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

bool GatheredText::append(QPlainTextEdit* edit, const QString& text)
{
    if (hasOtherBreaks(text))
        return false;
    GatheredText* gathered = find(edit);
    if (gathered == nullptr) {
        gathered = new GatheredText(edit);
        // Whatever else happens first, the text is in when events are
        // handled again.
        QTimer::singleShot(0, gathered, [gathered] { gathered->putIn(); });
    }
    gathered->text += text;
    gathered->length += static_cast<int>(text.size() + text.count(u'\n'));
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
    if (edit != nullptr && !text.isEmpty()) {
        QTextDocument* document = edit->document();
        const bool undo = document->isUndoRedoEnabled();
        document->setUndoRedoEnabled(false);  // appended text is never undone
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        edit->setTextCursor(cursor);  // and scrolls to it
        document->setUndoRedoEnabled(undo);
    }
    text.clear();
    length = 0;
    deleteLater();
}
