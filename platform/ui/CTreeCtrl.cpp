#include "platform/ui/CTreeCtrl.h"

#include <QTreeWidget>

#include "platform/ui/QtText.h"

namespace {
// TVI_LAST is a handle that no item can have: the address of this byte.
char lastTag;
}  // namespace

const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(&lastTag);

HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM parent, HTREEITEM after)
{
    auto* tree = qobject_cast<QTreeWidget*>(window);
    if (tree == nullptr)
        return nullptr;
    QTreeWidgetItem* root = parent != nullptr ? parent : tree->invisibleRootItem();
    int index = root->childCount();
    if (after != TVI_LAST) {
        const int afterIndex = root->indexOfChild(after);
        if (afterIndex < 0)
            return nullptr;
        index = afterIndex + 1;
    }
    auto* item = new QTreeWidgetItem(QStringList(toQt(text)));
    root->insertChild(index, item);
    return item;
}

bool CTreeCtrl::DeleteAllItems()
{
    auto* tree = qobject_cast<QTreeWidget*>(window);
    if (tree == nullptr)
        return false;
    tree->clear();
    return true;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    auto* tree = qobject_cast<QTreeWidget*>(window);
    if (tree == nullptr)
        return nullptr;
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool CTreeCtrl::SelectItem(HTREEITEM item)
{
    auto* tree = qobject_cast<QTreeWidget*>(window);
    if (tree == nullptr)
        return false;
    if (item == nullptr)
        tree->clearSelection();
    else
        tree->setCurrentItem(item);
    return true;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    return item != nullptr ? fromQt(item->text(0)) : CString();
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    auto* tree = qobject_cast<QTreeWidget*>(window);
    return tree != nullptr ? tree->topLevelItem(0) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return item != nullptr ? item->parent() : nullptr; }

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    if (item == nullptr)
        return GetRootItem();
    return item->child(0);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    if (item == nullptr)
        return nullptr;
    auto* tree = qobject_cast<QTreeWidget*>(window);
    QTreeWidgetItem* parent = item->parent();
    if (parent == nullptr) {
        if (tree == nullptr)
            return nullptr;
        parent = tree->invisibleRootItem();
    }
    return parent->child(parent->indexOfChild(item) + 1);
}
