/*
 * Builds the about box from its dialog resource, with no parent window.
 */
#include "Kettrin/AboutDlg.h"

#include "Kettrin/Resources.h"

AboutDlg::AboutDlg() : CDialog(aboutDialogResource(), nullptr) {}

void AboutDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
