#pragma once

// The desktop program's application: it runs the main dialog modally and
// the program ends when the dialog closes.
//
// The framework's help command has nothing to open here (the program ships
// no help file), so the application maps no commands of its own.

#include "platform/ui/DialogLayer.h"

class KettrinApp : public CWinApp {
public:
    KettrinApp();
    ~KettrinApp() override = default;

    bool InitInstance() override;
};

// The one application object.
extern KettrinApp theApp;
