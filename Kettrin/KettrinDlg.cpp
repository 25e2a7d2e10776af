// The main dialog's set-up: its controls, the start-up values it loads into
// them, the system menu's About entry, the icon, the listing font, and the
// choice of a recording. The Start button and the tree's selection have
// files of their own (ConversionRun.cpp, LoadViews.cpp).

#include "Kettrin/KettrinDlg.h"

#include <cstring>

#include "Kettrin/AboutDlg.h"
#include "Kettrin/Resources.h"
#include "Kettrin/StatusBinding.h"
#include "Kettrin/TapePicture.h"

CFont listingFont;

namespace {

const char* const recordingFilter = "WAV Files (*.wav)|*.wav|All Files (*.*)|*.*||";

// A cell height of 10 pixels in the fixed-pitch face.
void createListingFont()
{
    LOGFONT description;
    std::memset(&description, 0, sizeof description);
    description.lfHeight = 10;
    std::strcpy(description.lfFaceName, "Courier");
    listingFont.CreateFontIndirect(&description);
}

}  // namespace

KettrinDlg::KettrinDlg(CWnd* parent) : CDialog(mainDialogResource(), parent), basicLoadCountText("1")
{
    if (const CWinApp* application = AfxGetApp())
        icon = application->LoadIcon(IDR_MAINFRAME);
}

KettrinDlg::~KettrinDlg()
{
    if (StatusBinding::statusDialog == this)
        StatusBinding::unbindAll();
}

// Runs once, when the dialog starts: the edit starts with the file name
// (empty unless the command line named a recording) and the combo box
// selects its item "1". No handler takes the data back; Start reads the
// controls themselves.
void KettrinDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOAD_TREE, loadTree);
    DDX_Control(dx, IDC_HEX_DUMP, hexDumpEdit);
    DDX_Control(dx, IDC_BASIC_LOAD_COUNT, basicLoadCountCombo);
    DDX_Control(dx, IDC_BASIC_LISTING, basicListingEdit);
    DDX_Control(dx, IDC_READ_CHECKSUM, readChecksumText);
    DDX_Control(dx, IDC_CALCULATED_CHECKSUM, calculatedChecksumText);
    DDX_Control(dx, IDC_LOAD_NUMBER, loadNumberText);
    DDX_Control(dx, IDC_BYTE_COUNT, byteCountText);
    DDX_Control(dx, IDC_FILE_DURATION, fileDurationText);
    DDX_Control(dx, IDC_PROGRESS, progress);
    DDX_Control(dx, IDC_FILE_NAME, fileNameEdit);
    DDX_Text(dx, IDC_FILE_NAME, fileName);
    DDX_CBString(dx, IDC_BASIC_LOAD_COUNT, basicLoadCountText);
}

void KettrinDlg::MapMessages()
{
    MapClicked(IDC_SELECT_FILE, [this] { OnSelectFile(); });
    MapClicked(IDC_START, [this] { OnStart(); });
    MapClicked(IDC_BYTE_COUNT, [this] { OnByteCountClicked(); });
    MapNotify(IDC_LOAD_TREE, NM_DBLCLK, [this](NMHDR* header, long* result) { OnTreeDoubleClick(header, result); });
    MapNotify(IDC_LOAD_TREE, TVN_SELCHANGED,
              [this](NMHDR* header, long* result) { OnTreeSelChanged(header, result); });
}

bool KettrinDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // The system menu here is the dialog's own context menu (right click on
    // its background, or Alt+Space): the window manager's menu is out of a
    // program's reach.
    if (CMenu* systemMenu = GetSystemMenu(false)) {
        const CString about = loadString(IDS_ABOUTBOX);
        if (!about.IsEmpty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }

    SetIcon(icon, true);
    SetIcon(icon, false);

    createListingFont();
    basicListingEdit.SetFont(&listingFont, true);
    hexDumpEdit.SetFont(&listingFont, true);
    createTapePicture();
    return true;
}

// Under the views, across the dialog; it lives with the dialog's window.
void KettrinDlg::createTapePicture()
{
    tapePicture = new TapePicture(widget());
    tapePicture->setGeometry(
        MapDialogRect(QRect(tapePictureX, tapePictureY, tapePictureWidth, tapePictureHeight)));
    tapePicture->onLoadClicked = [this](int index) { selectLoad(index); };
    tapePicture->show();
}

void KettrinDlg::selectLoad(int index)
{
    if (index >= 0 && index < static_cast<int>(loadItems.size()))
        loadTree.SelectItem(loadItems[static_cast<std::size_t>(index)]);
}

void KettrinDlg::OnSysCommand(unsigned id, long parameter)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        AboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, parameter);
    }
}

// An open dialog with no first name and no parent. It leaves the current
// folder at the chosen recording's folder, so the bare name in the edit
// opens it, and the load file is written beside it.
void KettrinDlg::OnSelectFile()
{
    CFileDialog files(".wav", recordingFilter);
    if (files.DoModal() == IDOK)
        fileNameEdit.SetWindowText(files.GetFileName());
}

// Control 1007 is a static without the notify style: no click comes.
void KettrinDlg::OnByteCountClicked() {}

void KettrinDlg::OnTreeDoubleClick(NMHDR*, long* result) { *result = 0; }
