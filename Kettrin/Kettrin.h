#pragma once

// The desktop program's application: it runs the main dialog modally and
// the program ends when the dialog closes.
//
// The framework's help command has nothing to open here (the program ships
// no help file), so the application maps no commands of its own.

#include <string>

#include "platform/ui/DialogLayer.h"

class KettrinApp : public CWinApp {
public:
    KettrinApp();
    ~KettrinApp() override = default;

    bool InitInstance() override;

    // The recording named on the command line: the main dialog starts with
    // it in its file field, not decoded until the user presses Start.
    void setRecordingName(const std::string& name) { recordingName = name; }

private:
    CString recordingName;
};

// The one application object.
extern KettrinApp theApp;
