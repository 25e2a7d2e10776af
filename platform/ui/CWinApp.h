#pragma once

// The application object. A program defines one global object of a CWinApp
// subclass that overrides InitInstance, and its main() returns
// AfxWinMain(argc, argv):
//
//   class ProgramApp : public CWinApp {
//   public:
//       bool InitInstance() override
//       {
//           MainDialog dialog;
//           m_pMainWnd = &dialog;
//           dialog.DoModal();
//           return false;  // the program ends when the dialog closes
//       }
//   };
//   ProgramApp theApp;
//   int main(int argc, char** argv) { return AfxWinMain(argc, argv); }

#include <map>
#include <memory>

#include "platform/ui/CWnd.h"

class QApplication;

class CWinApp {
public:
    // Registers this object as the application. Qt names it after the
    // program file unless the program names it otherwise.
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Called by AfxWinMain once Qt runs. False ends the program at once;
    // true runs the event loop until the last window closes. The base
    // returns true.
    virtual bool InitInstance();

    // The three-dimensional look of the controls: Qt's Fusion style.
    bool Enable3dControlsStatic();

    // Icons by resource number: the program registers its pictures before
    // it loads them (and before a dialog with an Icon control runs).
    void SetIconResource(int id, const HICON& icon);
    HICON LoadIcon(int id) const;  // a null icon when none is registered

    // The main window, if the program names one: dialogs without a parent,
    // and message boxes, stand in front of it.
    CWnd* m_pMainWnd = nullptr;

private:
    std::map<int, HICON> icons;
};

// The application object, or null.
CWinApp* AfxGetApp();
// Embedded controls of other programs do not exist here: nothing to do.
void AfxEnableControlContainer();
// Makes Qt's application object unless one exists (then null), and keeps the
// C library's number conversions at the decimal point whatever the user's
// locale. Programs start through AfxWinMain, which calls it; a test run that
// builds its own dialogs calls it in place of making a QApplication.
std::unique_ptr<QApplication> AfxStartQt(int& argc, char** argv);
// Starts Qt (unless a QApplication exists already, as in tests), calls the
// application's InitInstance, runs the event loop if it returned true, and
// returns the program's exit status: 0, or 1 without an application object.
int AfxWinMain(int argc, char** argv);
