#pragma once

// The about box: the icon, the program's name and version, and OK. The
// system menu of the main dialog shows it.

#include "platform/ui/DialogLayer.h"

class AboutDlg : public CDialog {
public:
    AboutDlg();
    ~AboutDlg() override = default;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
