#pragma once

// The dialog layer: the window classes of a desktop dialog program, each a
// thin handle on the Qt widget that does the work. Methods with the
// framework's capitalised names behave as the framework's do, in the points
// stated; lower-case methods are this layer's own bridges to Qt.
//
// A CWnd starts unattached; a dialog attaches its member controls to the
// widgets it creates (DDX_Control) and the handles fall back to unattached
// when the dialog's window is destroyed. Every method of an unattached window,
// or of one attached to a widget of another kind, does nothing and returns
// an empty or zero result.

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include "platform/ui/CString.h"

class CFont;
class CMenu;

// An icon; a null QIcon is no icon.
using HICON = QIcon;

// RedrawWindow flags (the framework's values, so 0x105 is all three).
constexpr unsigned RDW_INVALIDATE = 0x0001;
constexpr unsigned RDW_ERASE = 0x0004;
constexpr unsigned RDW_UPDATENOW = 0x0100;
constexpr unsigned RDW_ALLCHILDREN = 0x0080;

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The window's text: a static's text, an edit's contents, a combo box's
    // edit field; other windows have none here. Multi-line edits end their
    // lines with "\r\n" in both directions.
    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    // The text's length in characters, a line break of a multi-line edit
    // counting as two; it costs the same however long the text is.
    int GetWindowTextLength() const;

    // Gives the window a font made by CFont::CreateFontIndirect (an uncreated
    // font changes nothing). Qt repaints on its own, so redraw has no effect.
    void SetFont(CFont* font, bool redraw = true);
    // Sets the window's icon and returns the previous one. Qt keeps one icon
    // a window, so the big and the small icon are the same.
    HICON SetIcon(const HICON& icon, bool bigIcon);

    // RDW_INVALIDATE marks the window's own surface for painting, the parts
    // its children cover only with RDW_ALLCHILDREN (children mark their own
    // parts whenever they change); RDW_UPDATENOW then paints whatever is
    // marked, as UpdateWindow. Without it the painting waits for events.
    // RDW_ERASE is implied: Qt paints the background with the window.
    bool RedrawWindow(unsigned flags = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // Paints at once, before returning, every part of the window that has
    // changed (the text gathered for its edits put in first: see CEdit),
    // even while the program handles no events (a long piece of work inside
    // a button handler). Unchanged parts are not painted again.
    void UpdateWindow();
    // Raises the window's top-level window in front of the others and
    // activates it, unless it is the active window already.
    void BringWindowToTop();
    // The dialog's system menu (see CMenu.h); null for a window that is not a
    // running dialog. With revert true it goes back to its first state and
    // the result is null.
    CMenu* GetSystemMenu(bool revert);

    QWidget* widget() const { return window; }
    void attach(QWidget* widget) { window = widget; }

protected:
    QPointer<QWidget> window;
};
