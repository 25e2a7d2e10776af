#pragma once

// A modal dialog built from a DialogTemplate. DoModal creates the window and
// its controls at their places, connects the handlers that MapMessages names,
// calls OnInitDialog (whose base exchanges data into the controls), and runs
// until EndDialog. The window and its controls are destroyed when DoModal
// returns; the member controls then fall back to unattached.
//
// Keys and buttons as in the framework: Enter presses the default push
// button (or the push button that has the focus), Escape and the window's
// close box call OnCancel; the buttons IDOK and IDCANCEL call OnOK and
// OnCancel unless MapClicked gives them a handler of their own. Handlers
// run inside Qt's event delivery, which no exception may cross: a handler
// catches what it throws. A dialog subclass:
//
//   class AboutBox : public CDialog {
//   public:
//       AboutBox() : CDialog(aboutBoxTemplate) {}
//   };
//
//   class MainDialog : public CDialog {
//       ...
//       void DoDataExchange(CDataExchange* dx) override
//       {
//           CDialog::DoDataExchange(dx);
//           DDX_Control(dx, 1001, nameEdit);
//           DDX_Text(dx, 1001, name);
//       }
//       void MapMessages() override
//       {
//           MapClicked(1000, [this] { OnSelectFile(); });
//           MapNotify(1023, TVN_SELCHANGED, [this](NMHDR* header, long* result) { OnTreeSelChanged(header, result); });
//       }
//   };

#include <functional>
#include <map>

#include <QRect>

#include "platform/ui/CWnd.h"
#include "platform/ui/DialogTemplate.h"

class CDataExchange;
class DialogWindow;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// A system command sent by the system menu's "&Close".
constexpr unsigned SC_CLOSE = 0xF060;

// What a notification tells its handler: which control and what happened.
struct NMHDR {
    int idFrom;
    unsigned code;
};

// Notifications of a tree view.
constexpr unsigned NM_DBLCLK = 1;       // an item was double-clicked
constexpr unsigned TVN_SELCHANGED = 2;  // another item (or none) is selected

class CDialog : public CWnd {
public:
    // The template must outlive the dialog. Without a parent the dialog
    // stands in front of the application's main window (CWinApp::m_pMainWnd),
    // if that is shown.
    explicit CDialog(const DialogTemplate& resource, CWnd* parent = nullptr);

    // Shows the dialog and returns the result given to EndDialog.
    int DoModal();
    // Ends the dialog with result; DoModal returns it. Also from
    // OnInitDialog, when the dialog never shows.
    void EndDialog(int result);
    // Runs DoDataExchange: from the members into the controls (false) or
    // back (true).
    bool UpdateData(bool saveAndValidate = true);

    // The widget of control id while the dialog runs, else null.
    QWidget* controlWidget(int id) const;
    // Dialog units to pixels in this dialog's font; valid once it runs.
    QRect MapDialogRect(const QRect& dialogUnits) const;

protected:
    // After the controls exist: the base exchanges data into them
    // (UpdateData(false)). Return true; the dialog then focuses its first
    // Tab stop.
    virtual bool OnInitDialog();
    // The base exchanges nothing; overrides call it first.
    virtual void DoDataExchange(CDataExchange* dx);
    // The base takes the data back (UpdateData(true)) and ends with IDOK.
    virtual void OnOK();
    // The base ends with IDCANCEL.
    virtual void OnCancel();
    // A system-menu item: the base closes the dialog on SC_CLOSE (through
    // OnCancel) and ignores the others. (id & 0xFFF0) names the command.
    virtual void OnSysCommand(unsigned id, long parameter);

    // The message map: called once the controls exist, before OnInitDialog,
    // to connect handlers with MapClicked and MapNotify.
    virtual void MapMessages() {}
    // Handler for a click on push button id (Enter, for the default button).
    // Ids of controls that send no clicks (statics) are accepted and never
    // called.
    void MapClicked(int id, std::function<void()> handler);
    // Handler for notification code (TVN_SELCHANGED, NM_DBLCLK) of the tree
    // view id. The result the handler sets is not used.
    void MapNotify(int id, unsigned code, std::function<void(NMHDR* header, long* result)> handler);

private:
    friend class DialogWindow;
    void buttonClicked(int id);
    void createControls(DialogWindow& dialogWindow);

    const DialogTemplate& resource;
    CWnd* parent;
    std::map<int, QPointer<QWidget>> controls;
    std::map<int, std::function<void()>> clickHandlers;
    int baseUnitX = 0;
    int baseUnitY = 0;
    bool ended = false;
    int endResult = 0;
};
