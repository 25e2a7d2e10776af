#include "platform/ui/CWnd.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "platform/ui/CFont.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/GatheredText.h"
#include "platform/ui/QtText.h"

namespace {

// Qt's plain text ends lines with "\n"; the window text of a multi-line edit
// ends them with "\r\n".
QString withCrLf(QString text) { return text.replace(u'\n', QStringLiteral("\r\n")); }

}  // namespace

void CWnd::SetWindowText(const char* text)
{
    const QString value = toQt(text);
    if (auto* label = qobject_cast<QLabel*>(window)) {
        label->setText(value);
    } else if (auto* line = qobject_cast<QLineEdit*>(window)) {
        line->setText(value);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(window)) {
        GatheredText::settle(edit);
        edit->setPlainText(QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    } else if (auto* combo = qobject_cast<QComboBox*>(window)) {
        combo->setEditText(value);
    }
}

void CWnd::GetWindowText(CString& text) const
{
    QString value;
    if (auto* line = qobject_cast<QLineEdit*>(window))
        value = line->text();
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(window)) {
        GatheredText::settle(edit);
        value = withCrLf(edit->toPlainText());
    }
    else if (auto* label = qobject_cast<QLabel*>(window))
        value = label->text();
    else if (auto* combo = qobject_cast<QComboBox*>(window))
        value = combo->currentText();
    text = fromQt(value);
}

int CWnd::GetWindowTextLength() const
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(window)) {
        // Every block ends in one separator, the last one included; each
        // separator but the last stands for a two-character line break.
        const QTextDocument* document = edit->document();
        return document->characterCount() - 1 + document->blockCount() - 1 + GatheredText::pendingLength(edit);
    }
    CString text;
    GetWindowText(text);
    return static_cast<int>(toQt(text).size());
}

void CWnd::SetFont(CFont* font, bool)
{
    if (window != nullptr && font != nullptr && font->font() != nullptr)
        window->setFont(*font->font());
}

HICON CWnd::SetIcon(const HICON& icon, bool)
{
    if (window == nullptr)
        return HICON();
    QWidget* topLevel = window->window();
    HICON previous = topLevel->windowIcon();
    topLevel->setWindowIcon(icon);
    return previous;
}

bool CWnd::RedrawWindow(unsigned flags)
{
    if (window == nullptr)
        return false;
    if ((flags & RDW_INVALIDATE) != 0) {
        if ((flags & RDW_ALLCHILDREN) != 0) {
            window->update();
        } else {
            // The window's own surface: what its children do not cover.
            QRegion own(window->rect());
            for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible())
                    own -= child->geometry();
            window->update(own);
        }
    }
    if ((flags & RDW_UPDATENOW) != 0)
        UpdateWindow();
    return true;
}

void CWnd::UpdateWindow()
{
    if (window == nullptr)
        return;
    GatheredText::settleWindow(window);
    // A widget that changes asks its top-level window for an update; the
    // request is delivered here instead of when events are next handled,
    // and paints the changed parts alone.
    QCoreApplication::sendPostedEvents(window->window(), QEvent::UpdateRequest);
}

void CWnd::BringWindowToTop()
{
    if (window == nullptr || window->window()->isActiveWindow())
        return;  // in front already
    window->window()->raise();
    window->window()->activateWindow();
}

CMenu* CWnd::GetSystemMenu(bool revert)
{
    auto* dialogWindow = dynamic_cast<DialogWindow*>(window.data());
    if (dialogWindow == nullptr)
        return nullptr;
    CMenu& menu = dialogWindow->systemMenu(revert);
    return revert ? nullptr : &menu;
}
