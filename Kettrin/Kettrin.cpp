#include "Kettrin/Kettrin.h"

#include "Kettrin/KettrinDlg.h"
#include "Kettrin/Resources.h"
#include "Kettrin/UserMessage.h"
#include "fatal/Fatal.h"

KettrinApp theApp;

// No name of its own: Qt's comes from the version texts (loadResources).
KettrinApp::KettrinApp() = default;

bool KettrinApp::InitInstance()
{
    // What the program file and a console would give elsewhere: the icon and
    // version texts, and the line of a fatal stop in front of the user
    // before the program ends. A Start puts its own notifier in place while
    // it decodes, so that a recording it cannot decode ends only the Start.
    loadResources(*this);
    setFatalNotifier(showMessageLine);

    AfxEnableControlContainer();
    Enable3dControlsStatic();
    KettrinDlg dialog(nullptr);
    dialog.setFileName(recordingName);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;  // the dialog is gone once this returns
    // Not true: no event loop follows, the program ends here.
    return false;
}
