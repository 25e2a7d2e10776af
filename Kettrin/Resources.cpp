#include "Kettrin/Resources.h"

#include <cstring>

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace {

// Styles every edit view of a listing shares: multi-line, scrolled both
// ways instead of wrapping, and left writable as any edit.
constexpr unsigned listingViewStyles =
    ES_MULTILINE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_AUTOVSCROLL | ES_AUTOHSCROLL;

// The current-load fields: right-aligned numbers in a sunken frame. They
// have no notify style, so a click on them reaches no handler.
constexpr unsigned fieldStyles = SS_RIGHT | WS_GROUP | WS_EX_STATICEDGE;

struct VersionText {
    const char* key;
    const char* value;
};

// String block 040904B0 (US English, Unicode) of the version resource.
constexpr VersionText versionTexts[] = {
    {"CompanyName", ""},
    {"FileDescription", "Kettrin MFC Application"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "Kettrin"},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "Kettrin.EXE"},
    {"ProductName", "Kettrin Application"},
    {"ProductVersion", "1, 0, 0, 1"},
};

// The 16-colour palette the icon keeps to.
const QColor black(0x00, 0x00, 0x00);
const QColor darkGray(0x80, 0x80, 0x80);
const QColor lightGray(0xC0, 0xC0, 0xC0);
const QColor white(0xFF, 0xFF, 0xFF);
const QColor darkRed(0x80, 0x00, 0x00);
const QColor darkBlue(0x00, 0x00, 0x80);

// A cassette seen from the front, drawn on a 32 x 32 grid and scaled to the
// picture's size: shell, label with its stripe, the window with both reels,
// and the head opening at the bottom edge.
QPixmap cassette(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(QPen(black, 1));

    painter.setBrush(darkGray);
    painter.drawRect(1, 6, 29, 20);  // shell
    painter.setBrush(white);
    painter.drawRect(4, 8, 23, 11);  // label
    painter.fillRect(5, 9, 22, 2, darkRed);
    painter.setBrush(darkBlue);
    painter.drawRect(9, 12, 13, 6);  // window
    painter.setBrush(white);
    painter.drawEllipse(QPoint(12, 15), 2, 2);  // reels
    painter.drawEllipse(QPoint(19, 15), 2, 2);
    painter.setBrush(lightGray);
    painter.drawRect(8, 21, 15, 5);  // head opening
    painter.fillRect(11, 24, 2, 2, black);
    painter.fillRect(19, 24, 2, 2, black);
    return picture;
}

// "1, 0, 0, 1" as "1.0.0.1".
QString dottedVersion(const char* numbers)
{
    QString version = QString::fromUtf8(numbers);
    version.replace(QStringLiteral(", "), QStringLiteral("."));
    return version;
}

}  // namespace

const DialogTemplate& mainDialogResource()
{
    static const DialogTemplate resource = {
        "Kettrin", "MS Sans Serif", 8, 358, 342,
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

const DialogTemplate& aboutDialogResource()
{
    static const DialogTemplate resource = {
        "About Kettrin", "MS Sans Serif", 8, 235, 55,
        {
            {IDC_STATIC, ControlKind::Icon, "128", 11, 17, 20, 20},
            {IDC_STATIC, ControlKind::Static, "Kettrin Version 1.0", 40, 10, 119, 8, SS_LEFT | SS_NOPREFIX},
            {IDOK, ControlKind::DefPushButton, "OK", 178, 7, 50, 14, WS_GROUP | WS_TABSTOP},
        },
    };
    return resource;
}

CString loadString(int id)
{
    if (id == IDS_ABOUTBOX)
        return "&About Kettrin...";
    return CString();
}

HICON makeApplicationIcon()
{
    QIcon icon;
    icon.addPixmap(cassette(32));
    icon.addPixmap(cassette(16));
    return icon;
}

CString versionString(const char* key)
{
    for (const VersionText& text : versionTexts)
        if (std::strcmp(text.key, key) == 0)
            return text.value;
    return CString();
}

void loadResources(CWinApp& application)
{
    const HICON icon = makeApplicationIcon();
    application.SetIconResource(IDR_MAINFRAME, icon);
    QGuiApplication::setWindowIcon(icon);  // for the message boxes and the file dialog too

    QCoreApplication::setApplicationName(QString::fromUtf8(versionString("InternalName").str().c_str()));
    QCoreApplication::setApplicationVersion(dottedVersion(versionString("FileVersion")));
    QCoreApplication::setOrganizationName(QString::fromUtf8(versionString("CompanyName").str().c_str()));
}
