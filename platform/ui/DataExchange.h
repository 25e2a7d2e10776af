#pragma once

// Data exchange between a dialog's members and its controls, in
// DoDataExchange. Loading (m_bSaveAndValidate false) happens in
// OnInitDialog; saving when a handler calls UpdateData(true), as OnOK does.
// An id the dialog does not have is reported on the standard error stream
// and skipped.

#include "platform/ui/CString.h"

class CDialog;
class CWnd;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CDialog* const m_pDlgWnd;
    const bool m_bSaveAndValidate;
};

// Attaches control to the dialog's control id (both ways).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// The control's window text and value.
void DDX_Text(CDataExchange* dx, int id, CString& value);
// A combo box: loading selects the first string that begins with value
// (CComboBox::SelectString), or puts value into the edit field when none
// does; saving takes the edit field's text.
void DDX_CBString(CDataExchange* dx, int id, CString& value);
