/*
 * Drives the dialog layer's file dialog, fatal message and application start through real Qt
 * windows. whenShown takes a callback that acts on the named kind of Qt window once it appears,
 * while the call under test runs that window modally. Each test then checks what the
 * framework-side call returned and what it changed, such as the current folder or the icons it
 * serves.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "platform/ui/tests/TestDialog.h"
#include "platform/ui/tests/WhenShown.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Framework filter syntax: pairs of display name and pattern split by "|", the list ended by "||".
const char* const wavFilter = "WAV Files (*.wav)|*.wav|All Files (*.*)|*.*||";

}  // namespace

TEST(CFileDialog, GivesTheNameAndMovesTheCurrentFolderToIt)
{
    ScratchFolder scratch;
    fs::create_directory("tapes");
    writeFile("tapes/side1.wav", std::string("RIFF"));
    // An absolute path, so selectFile picks the file whatever folder the dialog shows.
    const QString chosen = QString::fromStdString((scratch.path() / "tapes" / "side1.wav").string());

    CFileDialog dialog(".wav", wavFilter);
    whenShown<QFileDialog>([&chosen](QFileDialog& files) {
        EXPECT_EQ(files.windowTitle(), "Open");
        EXPECT_EQ(fs::path(files.directory().absolutePath().toStdString()), fs::current_path());
        // The leading dot of ".wav" is dropped; the next test gives "wav" and expects the same
        // suffix.
        EXPECT_EQ(files.defaultSuffix(), "wav");
        // Shown as "WAV Files (*.wav)" and "All Files (*.*)"; the last
        // parentheses hold what Qt matches.
        EXPECT_EQ(files.nameFilters(), QStringList({"WAV Files (*.wav) (*.wav)", "All Files (*.*) (*)"}));
        files.selectFile(chosen);
        static_cast<QDialog&>(files).accept();  // as its Open button does
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetFileName(), "side1.wav");
    // Choosing a file makes its folder current; compared with canonical, since the current folder
    // comes back with links resolved.
    EXPECT_EQ(fs::current_path(), fs::canonical(scratch.path() / "tapes"));
}

TEST(CFileDialog, CancelKeepsTheCurrentFolder)
{
    ScratchFolder scratch;
    const fs::path before = fs::current_path();
    CFileDialog cancelled("wav", wavFilter);
    whenShown<QFileDialog>([](QFileDialog& files) {
        EXPECT_EQ(files.defaultSuffix(), "wav");
        files.reject();
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // A cancelled dialog gives an empty name and leaves the current folder where it was.
    EXPECT_EQ(cancelled.GetFileName(), "");
    EXPECT_EQ(fs::current_path(), before);
}

TEST(FatalMessage, ShowsTheLineInAModalBox)
{
    QString shown;
    whenShown<QMessageBox>([&shown](QMessageBox& box) {
        shown = box.text();
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        box.button(QMessageBox::Ok)->click();
    });
    // The trailing "\n" must not reach the box's text.
    showFatalMessage("Unable to open side1.wav\n");
    EXPECT_EQ(shown, "Unable to open side1.wav");
}

TEST(CWinApp, RunsInitInstanceAndServesIcons)
{
    // The about box's template: caption, font and size, then its controls; the icon control's text
    // "128" names the icon that InitInstance sets as resource 128.
    static const DialogTemplate about = {
        "About Kettrin", "MS Sans Serif", 8, 235, 55,
        {
            {IDC_STATIC, ControlKind::Icon, "128", 11, 17, 20, 20},
            {IDC_STATIC, ControlKind::Static, "Kettrin Version 1.0", 40, 10, 119, 8, SS_NOPREFIX},
            {IDOK, ControlKind::DefPushButton, "OK", 178, 7, 50, 14, WS_GROUP | WS_TABSTOP},
        },
    };
    class App : public CWinApp {
    public:
        int aboutResult = 0;
        bool iconShown = false;

        bool InitInstance() override
        {
            AfxEnableControlContainer();
            Enable3dControlsStatic();
            QPixmap picture(32, 32);
            picture.fill(Qt::darkBlue);
            SetIconResource(128, QIcon(picture));
            TestDialog box(about);
            // While the box is the main window, message boxes stand in front of it; it is cleared
            // before the box leaves scope.
            m_pMainWnd = &box;
            aboutResult = box.run([this](TestDialog& d) {
                const QList<QLabel*> labels = d.widget()->findChildren<QLabel*>();
                iconShown = std::any_of(labels.begin(), labels.end(),
                                        [](QLabel* label) { return !label->pixmap().isNull(); });
                QTest::keyClick(d.widget(), Qt::Key_Return);  // OK is the default button
            });
            m_pMainWnd = nullptr;
            // Returning false ends the run right after InitInstance, and AfxWinMain then returns 0
            // as checked below.
            return false;
        }
    };
    // No application exists before App is built; constructing it registers it, and destroying it
    // clears it again.
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        App app;
        EXPECT_EQ(AfxGetApp(), &app);
        char name[] = "Kettrin";
        char* argv[] = {name, nullptr};
        EXPECT_EQ(AfxWinMain(1, argv), 0);
        EXPECT_EQ(app.aboutResult, IDOK);
        EXPECT_TRUE(app.iconShown);
        EXPECT_FALSE(app.LoadIcon(128).isNull());
        // An id that was never set gives a null icon.
        EXPECT_TRUE(app.LoadIcon(129).isNull());
        EXPECT_EQ(QApplication::style()->name(), "fusion");
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    char* argv[] = {nullptr};
    // With no application object AfxWinMain gives 1.
    EXPECT_EQ(AfxWinMain(0, argv), 1);
}
