#pragma once

// The system menu of a running dialog: the menu that right-clicking the
// dialog's background, or Alt+Space, opens (the window manager's own menu is
// out of a Qt program's reach). It starts with "&Close", which sends
// SC_CLOSE. Choosing an item calls the dialog's OnSysCommand with the item's
// id and 0.

#include <functional>

class QMenu;

constexpr unsigned MF_STRING = 0x0000;
constexpr unsigned MF_SEPARATOR = 0x0800;

class CMenu {
public:
    CMenu(QMenu& menu, std::function<void(unsigned id)> choose);

    // Appends an item: MF_STRING with its id and text ('&' marks the
    // underlined key), or MF_SEPARATOR (id and text unused).
    bool AppendMenu(unsigned flags, unsigned id = 0, const char* text = nullptr);

    QMenu& menu() const { return popup; }

private:
    QMenu& popup;
    std::function<void(unsigned id)> choose;
};
