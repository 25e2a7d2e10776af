// The main dialog as it starts, its system menu and about box, its keys, the
// file selection, and the application that runs it.

#include <filesystem>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QStyle>

#include "Kettrin/Kettrin.h"
#include "Kettrin/tests/KettrinTestSupport.h"
#include "platform/ui/tests/EqualAdvances.h"
#include "platform/ui/tests/WhenShown.h"

namespace fs = std::filesystem;

namespace {

}  // namespace

TEST(KettrinDialog, StartsEmptyWithOneBasicLoad)
{
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        EXPECT_EQ(d.window()->windowTitle(), "Kettrin");
        EXPECT_FALSE(d.window()->windowIcon().isNull());
        EXPECT_EQ(d.fileNameEdit()->text(), "");
        // The combo box's list holds 0 to 9 and shows its item "1".
        QComboBox* combo = d.countCombo();
        ASSERT_EQ(combo->count(), 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(combo->itemText(i), QString::number(i));
        EXPECT_EQ(combo->currentIndex(), 1);
        EXPECT_EQ(combo->currentText(), "1");
        EXPECT_EQ(d.tree()->topLevelItemCount(), 0);
        EXPECT_EQ(d.listingText(), "");
        EXPECT_EQ(d.hexDumpText(), "");
        for (int id : {IDC_FILE_DURATION, IDC_BYTE_COUNT, IDC_LOAD_NUMBER, IDC_READ_CHECKSUM, IDC_CALCULATED_CHECKSUM})
            EXPECT_EQ(d.field(id), "") << id;
        // The two views list in a font whose characters are all as wide,
        // 10 pixels a line.
        for (QPlainTextEdit* view : {d.listing(), d.hexDump()}) {
            EXPECT_TRUE(hasEqualAdvances(view->font()));
            EXPECT_LE(QFontMetrics(view->font()).height(), 10);
            EXPECT_FALSE(view->isReadOnly());
            EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
        }
    });
}

// The focus starts on Start, the first tab stop; Tab then goes through the
// tab stops in the order the controls are made, statics and the progress
// bar left out, and comes round.
TEST(KettrinDialog, TabGoesThroughTheTabStopsInCreationOrder)
{
    KettrinDlg dialog;
    runDialog(dialog, [&dialog](Driver&) {
        QApplication::processEvents();
        const int order[] = {IDC_START,          IDCANCEL,    IDC_SELECT_FILE, IDC_FILE_NAME, IDC_BASIC_LISTING,
                             IDC_BASIC_LOAD_COUNT, IDC_HEX_DUMP, IDC_LOAD_TREE,   IDC_START};
        for (int id : order) {
            SCOPED_TRACE(id);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QWidget* control = dialog.controlWidget(id);
            EXPECT_TRUE(focus == control || control->isAncestorOf(focus));  // a combo box's field
            QTest::keyClick(focus, Qt::Key_Tab);
        }
    });
}

TEST(KettrinDialog, SystemMenuEndsWithAboutWhichShowsTheAboutBox)
{
    KettrinDlg dialog;
    runDialog(dialog, [&dialog](Driver&) {
        CMenu* menu = dialog.GetSystemMenu(false);
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> items = menu->menu().actions();
        ASSERT_GE(items.size(), 2);
        EXPECT_TRUE(items[items.size() - 2]->isSeparator());
        QAction* about = items.last();
        EXPECT_EQ(about->text(), "&About Kettrin...");

        bool shown = false;
        whenShown<QDialog>([&shown](QDialog& box) {
            shown = true;
            EXPECT_EQ(box.windowTitle(), "About Kettrin");
            QStringList texts;
            bool icon = false;
            for (QLabel* label : box.findChildren<QLabel*>()) {
                texts << label->text();
                icon = icon || !label->pixmap().isNull();
            }
            EXPECT_TRUE(texts.contains("Kettrin Version " TAVRO_VERSION)) << texts.join('|').toStdString();
            EXPECT_TRUE(icon);
            QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
            ASSERT_EQ(buttons.size(), 1);
            EXPECT_EQ(buttons[0]->text(), "OK");
            QTest::mouseClick(buttons[0], Qt::LeftButton);
        });
        about->trigger();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(dialog.widget()->isVisible());  // the main dialog goes on
    });
}

// Every other system command goes to the framework: Close ends the dialog as
// Cancel does; so do Escape and the Cancel button.
TEST(KettrinDialog, CloseEscapeAndCancelEndTheDialog)
{
    {
        KettrinDlg dialog;
        const int result = runDialog(dialog, [&dialog](Driver&) {
            dialog.GetSystemMenu(false)->menu().actions().first()->trigger();  // "&Close"
        });
        EXPECT_EQ(result, IDCANCEL);
    }
    {
        KettrinDlg dialog;
        EXPECT_EQ(runDialog(dialog, [](Driver& d) { QTest::keyClick(d.window(), Qt::Key_Escape); }), IDCANCEL);
    }
    {
        KettrinDlg dialog;
        EXPECT_EQ(runDialog(dialog, [](Driver& d) { d.click(IDCANCEL); }), IDCANCEL);
    }
}

TEST(KettrinDialog, SelectFileTakesTheNameAndMovesToItsFolder)
{
    ScratchFolder scratch;
    fs::create_directory("tapes");
    writeTwoLoadRecording("tapes/side1.wav");
    const QString chosen = QString::fromStdString((scratch.path() / "tapes" / "side1.wav").string());

    KettrinDlg dialog;
    runDialog(dialog, [&chosen, &scratch](Driver& d) {
        whenShown<QFileDialog>([&chosen](QFileDialog& files) {
            EXPECT_EQ(files.nameFilters().size(), 2);
            EXPECT_TRUE(files.nameFilters().first().startsWith("WAV Files (*.wav)"));
            EXPECT_EQ(files.defaultSuffix(), "wav");
            files.selectFile(chosen);
            static_cast<QDialog&>(files).accept();  // as its Open button does
        });
        d.click(IDC_SELECT_FILE);
        EXPECT_EQ(d.fileNameEdit()->text(), "side1.wav");
        EXPECT_EQ(fs::current_path(), fs::canonical(scratch.path() / "tapes"));

        // The recording is read from its folder and the load file written
        // beside it.
        d.start();
        EXPECT_EQ(d.tree()->topLevelItem(0)->text(0), "side1");
    });
    EXPECT_TRUE(fs::exists(scratch.path() / "tapes" / "side1.tvx"));
}

TEST(KettrinDialog, CancelledSelectionKeepsTheName)
{
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        d.typeFileName("typed.wav");
        whenShown<QFileDialog>([](QFileDialog& files) { files.reject(); });
        d.click(IDC_SELECT_FILE);
        EXPECT_EQ(d.fileNameEdit()->text(), "typed.wav");
    });
}

TEST(KettrinDialog, EnterStartsARun)
{
    ScratchFolder scratch;
    writeTwoLoadRecording("tape.wav");
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        d.typeFileName("tape.wav");
        QTest::keyClick(d.fileNameEdit(), Qt::Key_Return);
        EXPECT_EQ(d.tree()->topLevelItemCount(), 1);
        EXPECT_TRUE(d.window()->isVisible());
    });
    EXPECT_TRUE(fs::exists("tape.tvx"));
}

// The application runs the main dialog modally as its main window and ends
// the program when it closes; Qt knows the program by its version texts.
TEST(KettrinApplication, RunsTheMainDialogAndEnds)
{
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        auto* main = dynamic_cast<KettrinDlg*>(theApp.m_pMainWnd);
        ASSERT_NE(main, nullptr);
        ASSERT_NE(main->widget(), nullptr);
        shown = main->widget()->isVisible();
        EXPECT_EQ(QApplication::activeModalWidget(), main->widget());
        EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
        QTest::keyClick(main->widget(), Qt::Key_Escape);
    });
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_TRUE(shown);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(QCoreApplication::applicationName(), "Kettrin");
    EXPECT_EQ(QCoreApplication::applicationVersion(), TAVRO_VERSION);
    EXPECT_EQ(QCoreApplication::organizationName(), "");
    EXPECT_EQ(versionString("ProductName"), "Kettrin Application");
    setMessageBoxFunction(recordMessage);  // as before: InitInstance left the notifier, not the function
}

// A recording named on the command line ("Open with" on the desktop) is in
// the file field when the dialog shows, and waits there for Start.
TEST(KettrinApplication, StartsWithTheNamedRecordingInItsField)
{
    ScratchFolder folder;
    writeTwoLoadRecording("side1.wav");
    theApp.setRecordingName("side1.wav");
    shownMessages().clear();
    QString field;
    QTimer::singleShot(0, [&field] {
        auto* main = dynamic_cast<KettrinDlg*>(theApp.m_pMainWnd);
        ASSERT_NE(main, nullptr);
        Driver d(*main);
        field = d.fileNameEdit()->text();
        QApplication::processEvents();
        EXPECT_EQ(d.tree()->topLevelItemCount(), 0);
        EXPECT_FALSE(fs::exists("side1.tvx"));
        QTest::keyClick(main->widget(), Qt::Key_Escape);
    });
    EXPECT_FALSE(theApp.InitInstance());
    theApp.setRecordingName("");
    setMessageBoxFunction(recordMessage);
    EXPECT_EQ(field, "side1.wav");
    EXPECT_TRUE(shownMessages().empty());
    EXPECT_FALSE(fs::exists("side1.tvx"));  // not started
}

// The Current Load fields show the widest value each can hold whole: a load
// number of five digits, a byte count up to 8192, a check sum of two hex
// digits, in the widest digits of the dialog's font.
TEST(KettrinDialog, CurrentLoadFieldsHoldTheirWidestValues)
{
    KettrinDlg dialog;
    runDialog(dialog, [](Driver& d) {
        const struct {
            int id;
            int characters;
            const char* digits;
        } fields[] = {
            {IDC_LOAD_NUMBER, 5, "0123456789"},
            {IDC_BYTE_COUNT, 4, "0123456789"},
            {IDC_READ_CHECKSUM, 2, "0123456789abcdef"},
            {IDC_CALCULATED_CHECKSUM, 2, "0123456789abcdef"},
        };
        for (const auto& field : fields) {
            QLabel* label = d.control<QLabel>(field.id);
            const QFontMetrics metrics = label->fontMetrics();
            QChar widest = u'0';
            for (const char* c = field.digits; *c != '\0'; ++c)
                if (metrics.horizontalAdvance(QChar(*c)) > metrics.horizontalAdvance(widest))
                    widest = QChar(*c);
            const QString text(field.characters, widest);
            label->setText(text);
            // A framed label keeps half an x clear beside its text, unless
            // told otherwise.
            int indent = label->indent();
            if (indent < 0)
                indent = label->frameWidth() > 0 ? metrics.horizontalAdvance(u'x') / 2 : 0;
            EXPECT_GE(label->contentsRect().width() - 2 * label->margin() - indent, metrics.horizontalAdvance(text))
                << field.id << " " << text.toStdString();
        }
    });
}
