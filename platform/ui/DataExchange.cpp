/*
 * Moves values between a dialog's members and its control widgets. Each call looks the id up,
 * returns silently after reporting a missing control, and otherwise uses m_bSaveAndValidate to
 * choose the direction.
 */
#include "platform/ui/DataExchange.h"

#include <cstdio>

#include "platform/ui/CComboBox.h"
#include "platform/ui/CDialog.h"

namespace {

// The control's widget, or null after a line on the standard error stream.
QWidget* controlOf(CDataExchange* dx, int id)
{
    QWidget* widget = dx->m_pDlgWnd->controlWidget(id);
    if (widget == nullptr)
        std::fprintf(stderr, "Dialog data exchange: no control %d\n", id);
    return widget;
}

}  // namespace

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (QWidget* widget = controlOf(dx, id))
        control.attach(widget);
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    // A temporary handle on the stack, attached for this one exchange only.
    CWnd control;
    control.attach(controlOf(dx, id));
    if (control.widget() == nullptr)
        return;
    if (dx->m_bSaveAndValidate)
        control.GetWindowText(value);
    else
        control.SetWindowText(value);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
    CComboBox combo;
    combo.attach(controlOf(dx, id));
    if (combo.widget() == nullptr)
        return;
    // Saving reads back only the edit field, whatever item is selected.
    if (dx->m_bSaveAndValidate)
        combo.GetWindowText(value);
    else if (combo.SelectString(-1, value) == CB_ERR)
        combo.SetWindowText(value);
}
