#pragma once

// The main dialog of the desktop program: choose a recording, press Start,
// and the recording is decoded into loads, written as a markup load file
// beside it and shown as a tree; selecting a load in the tree lists its
// BASIC program and hex dump in the two views below.
//
//   Select File [name of the recording      ]          [ Start  ]
//   Basic Load Count [1 v]                             [ Cancel ]
//   File Duration [     ]  [======== progress ========]
//   +- Current Load ----+  +- tree of loads -+
//   | Load Number  [  ] |  | tape            |
//   | Byte Count   [  ] |  |  + Load 1       |
//   | Checksum: Read [ ]|  |  + Load 2       |
//   |     Calculated [ ]|  |                 |
//   +-------------------+  +-----------------+
//   [ BASIC listing view                                  ]
//   [ hex dump view                                       ]
//   [ picture of the tape: the signal, a band per load    ]
//
// The whole conversion runs inside the Start handler; the status hooks
// (StatusBinding.h) show its progress in the dialog meanwhile, the picture
// of the tape included. Once a run is over, the tree, the picture and the
// Current Load fields follow one selection: a click on a load's band
// selects its item, and the item's load is listed, outlined in the picture
// and shown in the fields. A recording
// that cannot be decoded ends that Start, not the program: the user is told
// why and the dialog stays open for another.
//
// A minimised dialog is drawn by the window manager from the icon that
// OnInitDialog gives the window, and a Qt window is never asked for an icon
// to drag: the program paints nothing of its own for either.

#include <string>
#include <vector>

#include <QPointer>

#include "Kettrin/TapePicture.h"
#include "loadfile/MarbekFile.h"
#include "platform/ui/DialogLayer.h"

// The fixed-pitch font of the two listing views, made when the main dialog
// starts.
extern CFont listingFont;

class KettrinDlg : public CDialog {
public:
    explicit KettrinDlg(CWnd* parent = nullptr);
    // Unbinds the status hooks from this dialog's controls.
    ~KettrinDlg() override;

    // The name the file field starts with (empty unless set before the
    // dialog runs); the data exchange puts it there when the dialog starts.
    void setFileName(const CString& name) { fileName = name; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnInitDialog() override;
    void OnSysCommand(unsigned id, long parameter) override;
    void MapMessages() override;

    void OnSelectFile();
    void OnStart();
    void OnByteCountClicked();
    void OnTreeDoubleClick(NMHDR* header, long* result);
    void OnTreeSelChanged(NMHDR* header, long* result);

private:
    friend struct KettrinDlgInspector;  // tests reach the load-file object

    // Start: the names and settings of the run (ConversionRun.h), then a
    // dialog cleared for the run, then decode, write, fill the tree.
    void clearForRun();
    void fillTree(const char* baseName);
    // The selection's views: the BASIC listing of a format-2 load, and the
    // hex dump from the position where the listing ended.
    void listBasicProgram(const Load& load);
    void dumpHex(const Load& load, int start);
    // The selected load's number, byte count and check sums in the Current
    // Load fields, as the run showed them for the load it read.
    void showCurrentLoad(const Load& load);
    void createTapePicture();
    void selectLoad(int index);  // the item of load index, from a click on its band

    CTreeCtrl loadTree;
    CEdit hexDumpEdit;
    CComboBox basicLoadCountCombo;
    CEdit basicListingEdit;
    CStatic readChecksumText;
    CStatic calculatedChecksumText;
    CStatic loadNumberText;
    CStatic byteCountText;
    CStatic fileDurationText;
    CProgressCtrl progress;
    CEdit fileNameEdit;
    CString fileName;
    CString basicLoadCountText;
    HICON icon;
    QPointer<TapePicture> tapePicture;  // made with the dialog's window
    std::vector<HTREEITEM> loadItems;   // the tree's item of each load
    // The load-file object, reused by every Start: a fault that ends one
    // leaves it sound (the shared code cleans up as the fault unwinds).
    MarbekFile loadFile;
};
