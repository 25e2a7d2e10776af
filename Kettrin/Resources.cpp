/*
 * Builds the desktop program's resources in code: two dialog templates, a string table of one
 * entry, a version-text table searched by key, and an icon drawn from the cassette picture. The
 * templates are function-local statics, built on the first call and shared by every caller after
 * it. loadResources joins the pieces at start-up: it registers the icon with the application and
 * with Qt, and gives Qt the name, version and organization from the version table.
 */
#include "Kettrin/Resources.h"

#include <cstring>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>

#include "Kettrin/CassettePicture.h"

namespace {

// Styles every edit view of a listing shares: multi-line, scrolled both
// ways instead of wrapping, and left writable as any edit.
constexpr unsigned listingViewStyles =
    ES_MULTILINE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_AUTOVSCROLL | ES_AUTOHSCROLL;

// The current-load fields: right-aligned numbers in a sunken frame. They
// have no notify style, so a click on them reaches no handler.
constexpr unsigned fieldStyles = SS_RIGHT | WS_GROUP | WS_EX_STATICEDGE;

// One key and its text in the version resource. Both point at string literals, which last the
// whole program.
struct VersionText {
    const char* key;
    const char* value;
};

// String block 040904B0 (US English, Unicode) of the version resource.
constexpr VersionText versionTexts[] = {
    {"CompanyName", ""},
    {"FileDescription", "Kettrin MFC Application"},
    {"FileVersion", TAVRO_VERSION},
    {"InternalName", "Kettrin"},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "Kettrin.EXE"},
    {"ProductName", "Kettrin Application"},
    {"ProductVersion", TAVRO_VERSION},
};

}  // namespace

// The dialog's height follows the tape picture: 341 + 44 + 7 = 392 dialog units, which leaves a
// margin of 7 below it. Each control is given as id, kind, caption, x, y, width, height and
// styles. The basic-load-count combo box also lists its ten choices; their one-digit texts stay in
// the order shown under CBS_SORT.
const DialogTemplate& mainDialogResource()
{
    static const DialogTemplate resource = {
        // Taller than the controls by the picture of the tape below them.
        "Kettrin", "MS Sans Serif", 8, 358, tapePictureY + tapePictureHeight + 7,
        {
            {IDC_START, ControlKind::DefPushButton, "Start", 289, 13, 50, 14, WS_TABSTOP},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 289, 30, 50, 14, WS_TABSTOP},
            {IDC_SELECT_FILE, ControlKind::PushButton, "Select File", 14, 14, 64, 14, WS_TABSTOP},
            {IDC_FILE_NAME, ControlKind::Edit, "", 84, 14, 196, 14, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
            {IDC_PROGRESS, ControlKind::ProgressBar, "Progress1", 112, 46, 167, 14, WS_BORDER},
            {IDC_FILE_DURATION_LABEL, ControlKind::Static, "File Duration", 15, 50, 40, 8, SS_LEFT | WS_GROUP},
            {IDC_FILE_DURATION, ControlKind::Static, "", 61, 47, 42, 11, SS_LEFT | WS_GROUP | WS_EX_STATICEDGE},
            {IDC_STATIC, ControlKind::Static, "Byte Count", 38, 91, 36, 8, SS_LEFT | WS_GROUP},
            {IDC_BYTE_COUNT, ControlKind::Static, "", 82, 90, 20, 11, fieldStyles},
            {IDC_STATIC, ControlKind::Static, "Load Number", 31, 78, 44, 8, SS_LEFT | WS_GROUP},
            {IDC_STATIC, ControlKind::GroupBox, "Current Load", 16, 66, 93, 65},
            // Wide enough for a five-digit load number; its right edge lines
            // up with the fields below.
            {IDC_LOAD_NUMBER, ControlKind::Static, "", 77, 77, 25, 11, fieldStyles},
            {IDC_READ_CHECKSUM, ControlKind::Static, "", 88, 103, 14, 11, fieldStyles},
            {IDC_STATIC, ControlKind::Static, "Checksum:", 20, 106, 36, 8, SS_LEFT | WS_GROUP},
            {IDC_STATIC, ControlKind::Static, "Read", 59, 106, 18, 8, SS_LEFT | WS_GROUP},
            {IDC_CALCULATED_CHECKSUM, ControlKind::Static, "", 88, 116, 14, 11, fieldStyles},
            {IDC_STATIC, ControlKind::Static, "Calculated", 43, 118, 34, 8, SS_LEFT | WS_GROUP},
            {IDC_BASIC_LISTING, ControlKind::Edit, "", 7, 163, 333, 82, listingViewStyles},
            {IDC_STATIC, ControlKind::Static, "Basic Load Count", 15, 33, 59, 8, SS_LEFT | WS_GROUP},
            {IDC_BASIC_LOAD_COUNT, ControlKind::ComboBox, "", 83, 31, 27, 124, CBS_SORT | WS_VSCROLL | WS_TABSTOP,
             {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
            {IDC_HEX_DUMP, ControlKind::Edit, "", 7, 253, 334, 82, listingViewStyles},
            {IDC_LOAD_TREE, ControlKind::TreeView, "Tree1", 127, 70, 130, 83,
             WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP},
        },
    };
    return resource;
}

// Built once, like the main dialog. Its caption joins the version macro to the literal at compile
// time.
const DialogTemplate& aboutDialogResource()
{
    static const DialogTemplate resource = {
        "About Kettrin", "MS Sans Serif", 8, 235, 55,
        {
            {IDC_STATIC, ControlKind::Icon, "128", 11, 17, 20, 20},
            {IDC_STATIC, ControlKind::Static, "Kettrin Version " TAVRO_VERSION, 40, 10, 119, 8, SS_LEFT | SS_NOPREFIX},
            {IDOK, ControlKind::DefPushButton, "OK", 178, 7, 50, 14, WS_GROUP | WS_TABSTOP},
        },
    };
    return resource;
}

// Only IDS_ABOUTBOX has a text; every other id gives an empty CString.
CString loadString(int id)
{
    if (id == IDS_ABOUTBOX)
        return "&About Kettrin...";
    return CString();
}

// Both sizes go into one icon, so the windowing system can take whichever size it draws at.
HICON makeApplicationIcon()
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(cassettePicture(32)));
    icon.addPixmap(QPixmap::fromImage(cassettePicture(16)));
    return icon;
}

// A linear search by exact, case-sensitive strcmp match; the first entry with the key wins.
CString versionString(const char* key)
{
    for (const VersionText& text : versionTexts)
        if (std::strcmp(text.key, key) == 0)
            return text.value;
    return CString();
}

std::string programVersion() { return TAVRO_VERSION; }

// The icon is made before it is registered with either the application or Qt. The application
// version comes from programVersion, which is the same macro the version table's FileVersion
// holds.
void loadResources(CWinApp& application)
{
    const HICON icon = makeApplicationIcon();
    application.SetIconResource(IDR_MAINFRAME, icon);
    QGuiApplication::setWindowIcon(icon);  // for the message boxes and the file dialog too

    QCoreApplication::setApplicationName(QString::fromUtf8(versionString("InternalName").str().c_str()));
    QCoreApplication::setApplicationVersion(QString::fromStdString(programVersion()));
    QCoreApplication::setOrganizationName(QString::fromUtf8(versionString("CompanyName").str().c_str()));
}
