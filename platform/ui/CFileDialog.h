#pragma once

// The file dialog for opening (or saving) one file: Qt's own dialog, so it
// looks and works the same on every desktop.
//
// The filter lists "name|patterns" pairs and ends with "||", as in
// "WAV Files (*.wav)|*.wav|All Files (*.*)|*.*||": the names are shown as
// they stand, several patterns are separated by ';', and "*.*" matches
// every file, with or without a dot. The dialog starts in the current
// folder and, once a file is chosen with OK, leaves the process's current
// folder at that file's folder (unless OFN_NOCHANGEDIR), so the file's
// bare name (GetFileName) opens it.

#include "platform/ui/CString.h"

class CWnd;

constexpr unsigned OFN_NOCHANGEDIR = 0x0008;

class CFileDialog {
public:
    // defaultExtension ("wav" or ".wav") is added to a typed name that has
    // none; fileName is the name shown at first (null for none); of the
    // flags only OFN_NOCHANGEDIR matters here.
    explicit CFileDialog(bool openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                         unsigned flags = 0, const char* filter = nullptr, CWnd* parent = nullptr);

    // IDOK when a file was chosen, IDCANCEL when the dialog was cancelled.
    int DoModal();
    // The chosen file's name without its folder ("side1.wav"); empty before
    // a file is chosen.
    CString GetFileName() const;

private:
    bool open;
    CString defaultExtension;
    CString fileName;
    unsigned flags;
    CString filter;
    CWnd* parent;
    CString chosenPath;
};
