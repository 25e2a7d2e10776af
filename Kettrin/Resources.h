#pragma once

// The desktop program's resources: its two dialogs, the text of the system
// menu's About entry, the application's icon and its version texts.
//
// The icon is drawn in code, so it can only be made once Qt runs: the
// application registers it (loadResources) before the first dialog shows.

#include <string>

#include "platform/ui/DialogLayer.h"

// Resource numbers.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_KETTRIN_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;  // the application's icon

// The About entry of the system menu: a command id of the system-command
// range, which keeps its low four bits clear.
constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Controls of the main dialog.
constexpr int IDC_SELECT_FILE = 1000;
constexpr int IDC_FILE_NAME = 1001;
constexpr int IDC_START = 1002;
constexpr int IDC_PROGRESS = 1003;
constexpr int IDC_FILE_DURATION_LABEL = 1004;
constexpr int IDC_FILE_DURATION = 1006;
constexpr int IDC_BYTE_COUNT = 1007;
constexpr int IDC_LOAD_NUMBER = 1008;
constexpr int IDC_READ_CHECKSUM = 1009;
constexpr int IDC_CALCULATED_CHECKSUM = 1010;
constexpr int IDC_BASIC_LISTING = 1012;
constexpr int IDC_HEX_DUMP = 1013;
constexpr int IDC_BASIC_LOAD_COUNT = 1018;
constexpr int IDC_LOAD_TREE = 1023;

// The picture of the tape under the dialog's controls (TapePicture.h), in
// dialog units: across the dialog, as wide as the views.
constexpr int tapePictureX = 7;
constexpr int tapePictureY = 341;
constexpr int tapePictureWidth = 334;
constexpr int tapePictureHeight = 44;

const DialogTemplate& mainDialogResource();   // dialog 102
const DialogTemplate& aboutDialogResource();  // dialog 100

// A string resource; empty for a number that has none.
CString loadString(int id);

// The application's icon, a small cassette in 32 x 32 and 16 x 16 pixels.
// Needs a running QGuiApplication.
HICON makeApplicationIcon();

// The version resource's texts by key ("ProductName", "FileVersion", ...);
// empty for a key it does not hold.
CString versionString(const char* key);

// The program's version: the project's, which the version texts, the about
// box and --version show alike.
std::string programVersion();

// Registers the icon with the application and gives Qt the program's name
// and version from the version texts. Called once Qt runs, before any
// dialog.
void loadResources(CWinApp& application);
