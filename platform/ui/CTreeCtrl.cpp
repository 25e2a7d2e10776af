/*
 * Gives the tree handle its items: each HTREEITEM is the Qt item itself, and a handle whose widget
 * is no QTreeWidget makes every call a no-op.
 */
#include "platform/ui/CTreeCtrl.h"

#include <QTreeWidget>

#include "platform/ui/QtText.h"

HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM parent)
{
    auto* tree = qobject_cast<QTreeWidget*>(window);
    if (tree == nullptr)
        return nullptr;
    // The parent, or the invisible root for the top level, takes ownership of the item through
    // addChild.
    auto* item = new QTreeWidgetItem(QStringList(toQt(text)));
    (parent != nullptr ? parent : tree->invisibleRootItem())->addChild(item);
    return item;
}

bool CTreeCtrl::DeleteAllItems()
{
    auto* tree = qobject_cast<QTreeWidget*>(window);
    if (tree == nullptr)
        return false;
    // Qt deletes every item here, so any HTREEITEM kept from before now dangles.
    tree->clear();
    return true;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    auto* tree = qobject_cast<QTreeWidget*>(window);
    if (tree == nullptr)
        return nullptr;
    // With one selection at a time, the first selected item is the selection.
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool CTreeCtrl::SelectItem(HTREEITEM item)
{
    auto* tree = qobject_cast<QTreeWidget*>(window);
    // An item of another tree is refused, so it can never be made current here.
    if (tree == nullptr || (item != nullptr && item->treeWidget() != tree))
        return false;
    if (item == nullptr) {
        tree->clearSelection();
        return true;
    }
    tree->setCurrentItem(item);
    tree->scrollToItem(item);
    return true;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    // Column 0 is the tree's only column.
    return item != nullptr ? fromQt(item->text(0)) : CString();
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return item != nullptr ? item->parent() : nullptr; }
