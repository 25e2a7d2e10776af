/*
 * Defines the main window template and TestDialog, a CDialog that the tests drive. run stores a
 * body and calls DoModal. OnInitDialog arms a zero-delay timer, so the body runs once the event
 * loop starts, and the dialog then ends with IDOK if it is still visible. DoDataExchange binds the
 * control members and exchanges fileName and countText. MapMessages and the OnOK, OnCancel and
 * OnSysCommand overrides append strings to events, which tests read after run returns.
 */
#pragma once

// A dialog for the tests: the layout of a decoding program's main window,
// with members bound to its controls, handlers that record what reaches
// them, and a body that runs once the dialog shows.

#include <functional>
#include <string>
#include <vector>

#include <QTimer>

#include "platform/ui/DialogLayer.h"

// Positions and sizes are in dialog units, and the list order is creation, stacking and tab order.
// IDC_STATIC marks labels that no code refers to.
inline const DialogTemplate& mainDialogTemplate()
{
    // A function-local static is built once and shared by every dialog that uses the default
    // template.
    static const DialogTemplate resource = {
        "Kettrin", "MS Sans Serif", 8, 358, 342,
        {
            {1002, ControlKind::DefPushButton, "Start", 289, 13, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 289, 30, 50, 14, WS_TABSTOP},
            {1000, ControlKind::PushButton, "Select File", 14, 14, 64, 14, WS_TABSTOP},
            {1001, ControlKind::Edit, "", 84, 14, 196, 14, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
            {1003, ControlKind::ProgressBar, "Progress1", 112, 46, 167, 14, WS_BORDER},
            {1004, ControlKind::Static, "File Duration", 15, 50, 40, 8, WS_GROUP},
            {1006, ControlKind::Static, "", 61, 47, 42, 11, WS_GROUP | WS_EX_STATICEDGE},
            {IDC_STATIC, ControlKind::Static, "Byte Count", 38, 91, 36, 8, WS_GROUP},
            {1007, ControlKind::Static, "", 82, 90, 20, 11, SS_RIGHT | WS_GROUP | WS_EX_STATICEDGE},
            {IDC_STATIC, ControlKind::Static, "Load Number", 31, 78, 44, 8, WS_GROUP},
            {IDC_STATIC, ControlKind::GroupBox, "Current Load", 16, 66, 93, 65},
            {1008, ControlKind::Static, "", 89, 77, 13, 11, SS_RIGHT | WS_GROUP | WS_EX_STATICEDGE},
            {1009, ControlKind::Static, "", 88, 103, 14, 11, SS_RIGHT | WS_GROUP | WS_EX_STATICEDGE},
            {IDC_STATIC, ControlKind::Static, "Checksum:", 20, 106, 36, 8, WS_GROUP},
            {IDC_STATIC, ControlKind::Static, "Read", 59, 106, 18, 8, WS_GROUP},
            {1010, ControlKind::Static, "", 88, 116, 14, 11, SS_RIGHT | WS_GROUP | WS_EX_STATICEDGE},
            {IDC_STATIC, ControlKind::Static, "Calculated", 43, 118, 34, 8, WS_GROUP},
            {1012, ControlKind::Edit, "", 7, 163, 333, 82,
             ES_MULTILINE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_AUTOVSCROLL | ES_AUTOHSCROLL},
            {IDC_STATIC, ControlKind::Static, "Basic Load Count", 15, 33, 59, 8, WS_GROUP},
            {1018, ControlKind::ComboBox, "", 83, 31, 27, 124, CBS_SORT | WS_VSCROLL | WS_TABSTOP,
             {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
            {1013, ControlKind::Edit, "", 7, 253, 334, 82,
             ES_MULTILINE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_AUTOVSCROLL | ES_AUTOHSCROLL},
            {1023, ControlKind::TreeView, "Tree1", 127, 70, 130, 83,
             WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP},
        },
    };
    return resource;
}

class TestDialog : public CDialog {
public:
    // Any other template may be passed, and the exchange and handlers below then skip or miss the
    // main controls.
    explicit TestDialog(const DialogTemplate& resource = mainDialogTemplate()) : CDialog(resource) {}

    // Runs once the dialog shows; the dialog ends with IDOK afterwards unless
    // the body ended it. Returns DoModal's result.
    int run(std::function<void(TestDialog&)> body)
    {
        // Kept until DoModal's timer calls it; a later run replaces it.
        whileShown = std::move(body);
        return DoModal();
    }

    using CDialog::EndDialog;
    using CDialog::OnSysCommand;

    // Each wrapper has a widget only while a run is under way, once DDX_Control has bound it.
    CEdit fileNameEdit;
    CEdit listingEdit;
    CStatic byteCountText;
    CProgressCtrl progress;
    CTreeCtrl tree;
    CComboBox countCombo;
    CString fileName;
    // Defaults to "1", so the combo box starts with its second entry selected.
    CString countText = "1";

    // Never cleared between runs, so runs of the same object keep adding to it.
    std::vector<std::string> events;  // what reached the handlers, in order

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        CDialog::DoDataExchange(dx);
        // Only the main template has a tree (1023); other templates keep just the base exchange.
        if (controlWidget(1023) == nullptr)
            return;  // a dialog of another template
        DDX_Control(dx, 1023, tree);
        DDX_Control(dx, 1018, countCombo);
        DDX_Control(dx, 1012, listingEdit);
        DDX_Control(dx, 1007, byteCountText);
        DDX_Control(dx, 1003, progress);
        DDX_Control(dx, 1001, fileNameEdit);
        DDX_Text(dx, 1001, fileName);
        // Selects the first list string that begins with countText, or else puts the text into the
        // edit field, and when saving reads back the window text.
        DDX_CBString(dx, 1018, countText);
    }

    void MapMessages() override
    {
        // The count is read when the button is clicked, so typed text is recorded as it stands
        // then.
        MapClicked(1002, [this] {
            CString count;
            countCombo.GetWindowText(count);
            events.push_back("start " + count.str());
        });
        MapClicked(1007, [this] { events.push_back("byte count"); });
        MapNotify(1023, TVN_SELCHANGED, [this](NMHDR* header, long* result) {
            *result = 0;
            // With no selection, as after DeleteAllItems, the item text is empty and the event
            // ends in a space.
            events.push_back("selected " + std::to_string(header->idFrom) + " " + tree.GetItemText(tree.GetSelectedItem()).str());
        });
        MapNotify(1023, NM_DBLCLK, [this](NMHDR* header, long*) {
            events.push_back("double click " + std::to_string(header->idFrom));
        });
    }

    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // A zero-delay timer fires only once DoModal's loop runs, after the window shows; widget()
        // as its context drops the call if the window is already gone.
        QTimer::singleShot(0, widget(), [this] {
            if (whileShown)
                whileShown(*this);
            // Skips ending when the body already closed or cancelled the dialog.
            if (widget()->isVisible())
                EndDialog(IDOK);
        });
        return true;
    }

    void OnOK() override
    {
        events.push_back("ok");
        // Records first, then lets the base handle it, so the event is logged even when the base
        // ends the dialog.
        CDialog::OnOK();
    }

    void OnCancel() override
    {
        events.push_back("cancel");
        CDialog::OnCancel();
    }

    void OnSysCommand(unsigned id, long parameter) override
    {
        events.push_back("system command " + std::to_string(id));
        CDialog::OnSysCommand(id, parameter);
    }

private:
    std::function<void(TestDialog&)> whileShown;
};
