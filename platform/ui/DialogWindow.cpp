/*
 * Hosts a CDialog in a Qt dialog. It routes closing to the owner's OnCancel and system-menu
 * choices to OnSysCommand; the menu opens on right-click or Alt+Space.
 */
#include "platform/ui/DialogWindow.h"

#include <QContextMenuEvent>
#include <QShortcut>

#include "platform/ui/CDialog.h"

DialogWindow::DialogWindow(CDialog& owner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      owner(owner)
{
    // The menu is filled before the shortcut exists, so it never opens empty.
    resetSystemMenu();
    auto* openMenu = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(openMenu, &QShortcut::activated, this, [this] { popup.exec(mapToGlobal(QPoint(0, 0))); });
}

CMenu& DialogWindow::systemMenu(bool revert)
{
    if (revert)
        resetSystemMenu();
    return *menu;
}

void DialogWindow::resetSystemMenu()
{
    popup.clear();
    // A fresh CMenu replaces the old one after popup.clear() has deleted its actions.
    menu = std::make_unique<CMenu>(popup, [this](unsigned id) { owner.OnSysCommand(id, 0); });
    menu->AppendMenu(MF_STRING, SC_CLOSE, "&Close");
}

// Escape and the close button both end in reject, which leaves closing to OnCancel.
void DialogWindow::reject() { owner.OnCancel(); }

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) { popup.exec(event->globalPos()); }
