/*
 * Each method works on the QComboBox the window is attached to and returns CB_ERR when there is
 * none. AddString places strings by a case-blind scan when the widget's "sorted" property is set,
 * and keeps the edit field and the selection as they were. SelectString searches the list in a
 * circle and then copies the match into the field.
 */
#include "platform/ui/CComboBox.h"

#include <QComboBox>

#include "platform/ui/QtText.h"

int CComboBox::AddString(const char* text)
{
    auto* combo = qobject_cast<QComboBox*>(window);
    if (combo == nullptr)
        return CB_ERR;
    const QString value = toQt(text);
    int index = combo->count();
    if (combo->property("sorted").toBool()) {
        index = 0;
        // Stops at the first item that sorts after the new one, so equal strings keep the order in
        // which they were added; with "a", "c" listed, adding "B" gets index 1.
        while (index < combo->count() && combo->itemText(index).compare(value, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    // Adding to the list must not change the edit field, as Qt would for the
    // first string.
    const QString field = combo->currentText();
    const int selected = combo->currentIndex();
    combo->insertItem(index, value);
    // An insert at or before the selected row pushes it down one, e.g. selected 2 and insert at 1
    // gives 3; no selection (-1) stays none.
    combo->setCurrentIndex(selected < 0 ? -1 : selected + (index <= selected ? 1 : 0));
    combo->setEditText(field);
    return index;
}

int CComboBox::SelectString(int startAfter, const char* prefix)
{
    auto* combo = qobject_cast<QComboBox*>(window);
    if (combo == nullptr)
        return CB_ERR;
    const QString value = toQt(prefix);
    const int count = combo->count();
    // Counting from startAfter + 1 and wrapping with the modulo: with 5 items and startAfter 3,
    // the order tried is 4, 0, 1, 2, 3.
    const int first = startAfter < 0 || startAfter >= count ? 0 : startAfter + 1;
    for (int i = 0; i < count; ++i) {
        const int index = (first + i) % count;
        if (combo->itemText(index).startsWith(value, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(index);
            combo->setEditText(combo->itemText(index));
            return index;
        }
    }
    return CB_ERR;
}
