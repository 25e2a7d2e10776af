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
// As InsertItem's `after`: behind all siblings.
extern const HTREEITEM TVI_LAST;

class CTreeCtrl : public CWnd {
public:
    // A new item under parent, behind `after` (TVI_LAST, or one of its
    // future siblings). Null when the tree is unattached or `after` is not a
    // child of parent.
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    // Deletes every item; handles to them are then invalid.
    bool DeleteAllItems();

    HTREEITEM GetSelectedItem() const;
    // Selects item (null: nothing), which tells TVN_SELCHANGED as a click does.
    bool SelectItem(HTREEITEM item);
    CString GetItemText(HTREEITEM item) const;

    // Walking the tree: null where there is none.
    HTREEITEM GetRootItem() const;  // the first top-level item
    HTREEITEM GetParentItem(HTREEITEM item) const;  // null for a top-level item
    HTREEITEM GetChildItem(HTREEITEM item) const;  // the first child
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
};
