#pragma once

// Inside the dialog layer only: the Qt window of a running CDialog. It hands
// the framework's events to its CDialog: Escape and the close box to
// OnCancel, the system menu's items to OnSysCommand.

#include <memory>

#include <QDialog>
#include <QMenu>

#include "platform/ui/CMenu.h"

class CDialog;

class DialogWindow : public QDialog {
public:
    DialogWindow(CDialog& owner, QWidget* parent);

    // The system menu; revert puts back its first state.
    CMenu& systemMenu(bool revert);

    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void resetSystemMenu();

    CDialog& owner;
    QMenu popup;
    std::unique_ptr<CMenu> menu;
};
