#pragma once

// A drop-down combo box (an editable QComboBox): an edit field in which the
// user types, and a list to choose from that fills the field. With CBS_SORT
// the list keeps its strings sorted without regard to case. The field's text
// is the window text (CWnd::GetWindowText, SetWindowText); typed text is
// never added to the list nor completed from it.

#include "platform/ui/CWnd.h"

constexpr int CB_ERR = -1;

class CComboBox : public CWnd {
public:
    // Adds a string to the list, in its sorted place or at the end; returns
    // its index.
    int AddString(const char* text);
    // Selects the first string that begins with prefix (case aside),
    // searching from after index startAfter (-1: from the first) round to
    // it, and puts it into the edit field; returns its index. CB_ERR, and
    // nothing changed, when none begins so.
    int SelectString(int startAfter, const char* prefix);
};
