#pragma once

// The file dialog for opening one file: Qt's own dialog, so it looks and
// works the same on every desktop.
//
// The filter lists "name|patterns" pairs and ends with "||", as in
// "WAV Files (*.wav)|*.wav|All Files (*.*)|*.*||": the names are shown as
// they stand, several patterns are separated by ';', and "*.*" matches
// every file, with or without a dot. The dialog starts in the current
// folder and, once a file is chosen with OK, leaves the process's current
// folder at that file's folder, so the file's bare name (GetFileName) opens
// it.

#include "platform/ui/CString.h"

class CFileDialog {
public:
    // defaultExtension ("wav" or ".wav") is added to a typed name that has
    // none.
    CFileDialog(const char* defaultExtension, const char* filter);

    // IDOK when a file was chosen, IDCANCEL when the dialog was cancelled.
    int DoModal();
    // The chosen file's name without its folder ("side1.wav"); empty before
    // a file is chosen.
    CString GetFileName() const;

private:
    CString defaultExtension;
    CString filter;
    CString chosenPath;
};
