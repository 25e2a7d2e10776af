#pragma once

// A tree view (a QTreeWidget with one unnamed column). Items are single-line
// texts, selected one at a time; a double click expands or collapses an item
// with children. TVS_LINESATROOT gives the top-level items their expand
// buttons; the other items always have them, and no Qt style draws the
// connecting lines.
//
// The dialog tells its handlers of a new selection (TVN_SELCHANGED) and of a
// double click (NM_DBLCLK): see CDialog::MapNotify.

#include "platform/ui/CWnd.h"

class QTreeWidgetItem;

// An item of the tree, valid until it is deleted; null for no item.
using HTREEITEM = QTreeWidgetItem*;
// As InsertItem's parent: the top level.
constexpr HTREEITEM TVI_ROOT = nullptr;

class CTreeCtrl : public CWnd {
public:
    // A new item under parent, behind its siblings. Null when the tree is
    // unattached.
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT);
    // Deletes every item; handles to them are then invalid.
    bool DeleteAllItems();

    HTREEITEM GetSelectedItem() const;  // null when none
    // Selects the item (null: none), as a click would, and scrolls it into
    // view, opening the items above it. The dialog is told (TVN_SELCHANGED).
    bool SelectItem(HTREEITEM item);
    CString GetItemText(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;  // null for a top-level item
};
