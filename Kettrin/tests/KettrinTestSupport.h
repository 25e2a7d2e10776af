#pragma once

// The desktop program under test: its main dialog run modally with a body
// that acts on it as a user would (typing, clicking, choosing), recordings
// made by the command-line program's writer, and the message boxes caught
// instead of shown.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "Kettrin/KettrinDlg.h"
#include "Kettrin/Resources.h"
#include "Kettrin/UserMessage.h"
#include "loadfile/ByteValues.h"
#include "loadfile/MarbekFile.h"
#include "tests/support/LoadFileText.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WavBytes.h"

struct KettrinDlgInspector {
    static MarbekFile& loadFile(KettrinDlg& dialog) { return dialog.loadFile; }
};

// --- message boxes -----------------------------------------------------------

// What would have been shown in message boxes, in order. The tests' main
// puts recordMessage in place of the message box.
inline std::vector<std::string>& shownMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

inline void recordMessage(const std::string& line) { shownMessages().push_back(line); }

// For the fatal stops, whose process ends: the line on the standard error
// stream, where a death test can see it.
inline void printMessage(const std::string& line) { std::fprintf(stderr, "message box: %s", line.c_str()); }

// Answers the next real message box by its OK button and keeps its text.
inline void answerNextMessageBox(QString* text)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        *text = box->text();
        poll->stop();
        poll->deleteLater();
        box->button(QMessageBox::Ok)->click();
    });
    poll->start(10);
}

// --- questions -----------------------------------------------------------------

// What would have been asked, in order, and the answer the next questions
// get (Yes unless a test says otherwise). The tests' main puts
// answerQuestion in place of the question box.
inline std::vector<std::string>& askedQuestions()
{
    static std::vector<std::string> questions;
    return questions;
}

inline bool& questionAnswer()
{
    static bool yes = true;
    return yes;
}

inline bool answerQuestion(const std::string& question)
{
    askedQuestions().push_back(question);
    return questionAnswer();
}

// Answers the next real question box by the given button and keeps its
// text and its default button.
inline void answerNextQuestion(QMessageBox::StandardButton answer, QString* text,
                               QMessageBox::StandardButton* defaultButton)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, text, defaultButton] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        *text = box->text();
        *defaultButton = box->standardButton(box->defaultButton());
        poll->stop();
        poll->deleteLater();
        box->button(answer)->click();
    });
    poll->start(10);
}

// --- the dialog ----------------------------------------------------------------

// The controls of the running main dialog, by id.
class Driver {
public:
    explicit Driver(KettrinDlg& dialog) : dialog(dialog) {}

    template <class Widget>
    Widget* control(int id) const
    {
        auto* widget = qobject_cast<Widget*>(dialog.controlWidget(id));
        EXPECT_NE(widget, nullptr) << "control " << id;
        return widget;
    }

    QWidget* window() const { return dialog.widget(); }
    QLineEdit* fileNameEdit() const { return control<QLineEdit>(IDC_FILE_NAME); }
    QComboBox* countCombo() const { return control<QComboBox>(IDC_BASIC_LOAD_COUNT); }
    QTreeWidget* tree() const { return control<QTreeWidget>(IDC_LOAD_TREE); }
    QPlainTextEdit* listing() const { return control<QPlainTextEdit>(IDC_BASIC_LISTING); }
    QPlainTextEdit* hexDump() const { return control<QPlainTextEdit>(IDC_HEX_DUMP); }
    QProgressBar* progressBar() const { return control<QProgressBar>(IDC_PROGRESS); }
    std::string field(int id) const { return control<QLabel>(id)->text().toStdString(); }
    std::string listingText() const { return listing()->toPlainText().toStdString(); }
    std::string hexDumpText() const { return hexDump()->toPlainText().toStdString(); }

    void typeFileName(const std::string& name) const
    {
        QLineEdit* edit = fileNameEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(name));
    }

    void typeCount(const std::string& text) const
    {
        QLineEdit* edit = countCombo()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
    }

    void click(int id) const { QTest::mouseClick(control<QPushButton>(id), Qt::LeftButton); }
    void start() const { click(IDC_START); }
    void start(const std::string& recording) const
    {
        typeFileName(recording);
        start();
    }

    // Clicks the item, as a user does once its parents are expanded.
    void select(QTreeWidgetItem* item) const
    {
        QTreeWidget* view = tree();
        view->expandAll();
        const QRect place = view->visualItemRect(item);
        ASSERT_FALSE(place.isEmpty());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place.center());
        ASSERT_EQ(view->currentItem(), item);
    }

    // The item with this text, searched depth first.
    QTreeWidgetItem* item(const std::string& text) const
    {
        const QList<QTreeWidgetItem*> found =
            tree()->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text;
        return found.isEmpty() ? nullptr : found.first();
    }

    // The tree as lines of text, two blanks of indent per level.
    std::vector<std::string> treeLines() const
    {
        std::vector<std::string> lines;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* parent, int depth) {
            for (int i = 0; i < parent->childCount(); ++i) {
                QTreeWidgetItem* child = parent->child(i);
                lines.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + child->text(0).toStdString());
                walk(child, depth + 1);
            }
        };
        walk(tree()->invisibleRootItem(), 0);
        return lines;
    }

    KettrinDlg& dialog;
};

// Runs the main dialog and, once it shows, the body; then closes it with
// Escape unless the body has. Returns the dialog's result.
inline int runDialog(KettrinDlg& dialog, const std::function<void(Driver&)>& body)
{
    QTimer::singleShot(0, [&dialog, &body] {
        Driver driver(dialog);
        body(driver);
        if (dialog.widget() != nullptr && dialog.widget()->isVisible())
            QTest::keyClick(dialog.widget(), Qt::Key_Escape);
    });
    return dialog.DoModal();
}

// --- recordings ------------------------------------------------------------------

// The data of the test recording's loads:
//   load 1, format 2, 32 bytes: its first half the program 10 PRINT "HI" /
//           20 GOTO 10 with its end marker, its second half 01 02 03 04 and
//           zeros
//   load 2, format 1, 25 bytes: 20 zero bytes, then HELLO
inline std::vector<unsigned char> programData()
{
    std::vector<unsigned char> data = {0x0A, 0x00, 0x74, 0x22, 0x48, 0x49, 0x22, 0x0D, 0x14, 0x00,
                                       0x6E, 0x31, 0x30, 0x0D, 0x00, 0xFF, 0x01, 0x02, 0x03, 0x04};
    data.resize(32, 0);
    return data;
}

inline std::vector<unsigned char> blockData()
{
    std::vector<unsigned char> data(20, 0);
    for (char c : std::string("HELLO"))
        data.push_back(static_cast<unsigned char>(c));
    return data;
}

// The check sum on tape: 0xFF - (0xA5 + the values of the tape bytes). A
// format-2 load's tape bytes pair its two halves bit by bit; their values
// are the reversed register forms.
inline int tapeCheckSum(const std::vector<unsigned char>& data, int format)
{
    unsigned sum = 0xA5;
    if (format == 1) {
        for (unsigned char value : data)
            sum += value;
    } else {
        const std::size_t half = (data.size() + 1) / 2;
        for (std::size_t p = 0; p < half; ++p) {
            const unsigned char second = half + p < data.size() ? data[half + p] : 0;
            unsigned char x = 0;
            unsigned char y = 0;
            interleaveBits(data[p], second, &x, &y);
            sum += reverseBits(x) + reverseBits(y);
        }
    }
    return static_cast<int>(0xFF - (sum & 0xFF));
}

inline std::string twoLoadSource()
{
    using namespace LoadFileText;
    Markup program;
    program.format = 2;
    program.number = 1;
    program.header = 1.0;
    program.footer = 0.25;
    program.gap = 0.5;
    program.length = 32;
    program.checkSum = tapeCheckSum(programData(), 2);
    program.body = "\t\t\t<BASIC>\n"
                   "\t\t\t\t<LINE number=  10>PRINT \"HI\"</LINE>\n"
                   "\t\t\t\t<LINE number=  20>GOTO 10</LINE>\n"
                   "\t\t\t</BASIC>\n" +
                   hexLine(0x10, {0x01, 0x02, 0x03, 0x04});
    Markup block;
    block.format = 1;
    block.number = 2;
    block.header = 1.0;
    block.footer = 0.25;
    block.length = 25;
    block.checkSum = tapeCheckSum(blockData(), 1);
    block.body = hexLine(0x14, {'H', 'E', 'L', 'L', 'O'});
    return tavroFile({markupLoad(program), markupLoad(block)});
}

// The recording of the two test loads, written by the command-line
// program's writer at 22050 samples a second, 8 bits, mono; made once per
// test program.
inline const std::string& twoLoadRecording()
{
    static const std::string bytes = [] {
        ScratchFolder folder;
        writeFile("source.tvx", twoLoadSource());
        {
            MarbekFile source;
            char sourceName[] = "source.tvx";
            source.open(sourceName, "r", 0);
            source.writeWav("tape.wav", 22050, 8, 1);
        }  // the recording is complete once its writer is gone
        return readFile("tape.wav");
    }();
    return bytes;
}

inline void writeTwoLoadRecording(const std::string& name) { writeFile(name, twoLoadRecording()); }

// The load file of the test recording: the loads as the recording holds
// them, with the lengths the decoder measures at 22050 samples a second.
// Load 1: a leader of 22050 samples, the sync (105) and the first byte's
// sample (1), so 22156 samples; its footer 5516 samples, nine 1 bits after
// the end marker (126) and 1; then half a second of silence. Load 2's
// header 22149 samples; its footer, the last, runs to the recording's end.
inline const char* const twoLoadFile =
    "<TAVRO format=2 loadCount=2 fileLength=646>                       \n"
    "\t<LOAD format=2 loadNumber=1 headerLength=1.004807 footerLength=0.255918 gapLength=0.500317 checkSum=0xcc>\n"
    "\t\t<DATA length=32>\n"
    "\t\t\t<BASIC>\n"
    "\t\t\t\t<LINE number=  10>PRINT \"HI\"</LINE>\n"
    "\t\t\t\t<LINE number=  20>GOTO 10</LINE>\n"
    "\t\t\t</BASIC>\n"
    "\t\t\t<HEX address=0010>01 02 03 04 00 00 00 00 00 00 00 00 00 00 00 00 <CHAR>................</CHAR></HEX>\n"
    "\t\t</DATA>\n"
    "\t</LOAD>\n"
    "\t<LOAD format=1 loadNumber=2 headerLength=1.004490 footerLength=0.249569 checkSum=0xe6>\n"
    "\t\t<DATA length=25>\n"
    "\t\t\t<HEX address=0014>48 45 4c 4c 4f e6                               <CHAR>HELLO.</CHAR></HEX>\n"
    "\t\t</DATA>\n"
    "\t</LOAD>\n"
    "</TAVRO>";

// A recording of the loads of a load file's text, written by the
// command-line program's writer at 22050 samples a second, 8 bits, mono. It
// is complete when this returns, its writer gone.
inline void writeRecordingOf(const std::string& loadFileText, const std::string& name)
{
    writeFile("source.tvx", loadFileText);
    MarbekFile source;
    char sourceName[] = "source.tvx";
    source.open(sourceName, "r", 0);
    source.writeWav(name.c_str(), 22050, 8, 1);
}

// The two-load recording with silence after its last load, up to the given
// number of samples (22050 a second).
inline void writePaddedTwoLoadRecording(const std::string& name, std::size_t samples)
{
    const std::string& recording = twoLoadRecording();
    std::vector<unsigned char> bytes = waveHeader(22050, 8, 1, static_cast<std::uint32_t>(samples));
    bytes.insert(bytes.end(), recording.begin() + 44, recording.end());
    bytes.resize(44 + samples, 0x80);
    writeFile(name, bytes);
}

