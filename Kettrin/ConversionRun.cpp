// One conversion run, from the Start button: the recording named in the edit
// is decoded into loads, the loads are written as a markup load file beside
// it, and the tree shows them.
//
// Four names, each at most 255 characters:
//
//   recording name   the edit's text, unchanged        side1.WAV   tape.bin.wav
//   base name        less a trailing ".wav"            side1       tape.bin
//   output base      less ".bin", then ".tvx"          side1       tape
//   load file        the writer's name for the base    side1.tvx   tape.tvx
//
// The base name heads the tree; the writer names the load file
// (MarbekFile::loadFileName), cutting ".bin" and ".tvx" once more.
// Extensions compare without regard to case, and a name that is nothing
// but an extension is refused (Error::badOutputFileName).
//
// Before anything is decoded, names that cannot work are refused and an
// existing load file is replaced only when the user says so
// (StartChecks.h); a refused Start leaves the dialog as it was. A Start
// that goes on first clears the dialog of the last run. A fault met while
// the recording is decoded or its load file written ends the Start, not
// the program: its line on the standard error stream and in a message box,
// no tree, and the dialog open for another Start. After the load file is
// written, loads damaged on the tape are reported (DamagedLoads.h).
//
// The sequence itself, and the steps that do not touch the dialog
// (StartSequence.h, ConversionRun.h), are the batch mode's too, so a
// recording gives the same load file either way.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "Kettrin/ConversionRun.h"
#include "Kettrin/DamagedLoads.h"
#include "Kettrin/KettrinDlg.h"
#include "Kettrin/StartSequence.h"
#include "Kettrin/StatusBinding.h"
#include "fatal/Fatal.h"
#include "loadfile/Error.h"

namespace {

constexpr std::size_t longestName = MarbekFile::textSize - 1;

// The Basic Load Count as atoi reads the combo box's text: leading blanks, a
// sign, the digits up to the first other character; 0 when no number
// begins the text. A number beyond the range of int, whose atoi value is
// undefined, is held to that range. Any other value passes unchecked.
int basicLoadCountOf(const char* text)
{
    const long value = std::strtol(text, nullptr, 10);
    if (value < INT_MIN)
        return INT_MIN;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

[[noreturn]] void endTheStart(const std::string& line) { throw FatalStop{line}; }

}  // namespace

const char invalidOutputNameLine[] = "Invalid output .wav file name\n";

std::string faultEndingTheStart(const std::function<void()>& work)
{
    const FatalNotifier programs = setFatalNotifier(endTheStart);
    std::string line;
    try {
        work();
    } catch (const FatalStop& stop) {
        line = stop.line;
    } catch (...) {
        line = unexpectedFaultLine();
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    setFatalNotifier(programs);
    return line;
}

void KettrinDlg::OnStart()
{
    StatusBinding::statusDialog = this;
    StatusBinding::progress = &progress;
    StatusBinding::fileDurationText = &fileDurationText;
    StatusBinding::byteCountText = &byteCountText;
    StatusBinding::loadNumberText = &loadNumberText;
    StatusBinding::readChecksumText = &readChecksumText;
    StatusBinding::calculatedChecksumText = &calculatedChecksumText;
    StatusBinding::basicListingEdit = &basicListingEdit;
    StatusBinding::hexDumpEdit = &hexDumpEdit;
    StatusBinding::tapePicture = tapePicture;
    StatusBinding::tapeLoads = &loadFile;

    CString recordingName;
    fileNameEdit.GetWindowText(recordingName);
    CString countText;
    basicLoadCountCombo.GetWindowText(countText);
    StartSteps steps;
    steps.beforeDecoding = [this] { clearForRun(); };
    const StartOutcome outcome =
        runStart(loadFile, recordingName.str(), basicLoadCountOf(countText), steps);
    if (outcome.end == StartOutcome::End::refused || outcome.end == StartOutcome::End::kept)
        return;  // the dialog as it was
    if (outcome.end == StartOutcome::End::written) {
        fillTree(outcome.baseName.c_str());
        if (tapePicture != nullptr)
            tapePicture->takeLoads(loadFile, true);
        reportDamagedLoads(loadFile);
    }
    // The last values and lines, which the hooks may not have painted yet.
    StatusBinding::showPendingFields();
    UpdateWindow();
}

void setUpRun(MarbekFile& loadFile, int basicLoadCount)
{
    loadFile.setFileFormat(2);  // markup
    loadFile.setRenderScreens(0);
    loadFile.setMinHalfCycle(0);
    loadFile.setFormatTwoLimit(2);  // load 1 as format 2, the others format 1
    loadFile.setVerbosity(0);
    loadFile.setName("");
    loadFile.setBasicLoadCount(basicLoadCount);
}

// Names that do not fit the 255 characters of the name buffers, the load
// file's name included, are refused before anything is decoded. An output
// base that the writer's cuts leave empty (".bin" of ".bin.tvx.wav") has no
// load file's name: its recording is decoded and then refused by the
// writer, as it always has been.
std::string deriveRunNames(MarbekFile& loadFile, const char* recordingName, char* baseName,
                           char* outputBase, std::string& loadFileName)
{
    if (std::strlen(recordingName) > longestName)
        return "Recording name longer than 255 characters\n";
    std::strcpy(baseName, recordingName);
    stripExtension(baseName, ".wav");
    std::strcpy(outputBase, baseName);
    stripExtension(outputBase, ".bin");
    stripExtension(outputBase, ".tvx");
    try {
        loadFileName = loadFile.loadFileName(outputBase);
    } catch (const Error::badOutputFileName&) {
        loadFileName.clear();
    }
    if (loadFileName.size() > longestName)
        return "Load file name longer than 255 characters\n";
    return "";
}

// Nothing of the last run stays in view once a Start goes on: the tree, the
// views, the five fields and the bar are as the dialog starts, and the
// run's first progress report is shown whatever it says.
void KettrinDlg::clearForRun()
{
    loadTree.DeleteAllItems();
    loadItems.clear();
    if (tapePicture != nullptr)
        tapePicture->clear();
    basicListingEdit.SetWindowText("");
    hexDumpEdit.SetWindowText("");
    for (CStatic* field : {&fileDurationText, &loadNumberText, &byteCountText, &readChecksumText,
                           &calculatedChecksumText})
        field->SetWindowText("");
    progress.SetRange(0, 100);
    progress.SetPos(0);
    StatusBinding::lastProgressPosition = -1.0;
}

void convertRecording(MarbekFile& loadFile, const char* recordingName, char* outputBase)
{
    loadFile.decode(recordingName);
    loadFile.writeOutput(outputBase);
}

// The root with the base name, an item "Load n" per load (with where it was
// damaged, for a damaged one) and five items of its values under each,
// every item behind its siblings; nothing expanded or selected.
void KettrinDlg::fillTree(const char* baseName)
{
    const HTREEITEM root = loadTree.InsertItem(baseName, TVI_ROOT);
    char text[64];  // a length of any size is cut, never overrun
    for (int i = 0; i < loadFile.getLoadCount(); ++i) {
        const Load& load = *loadFile.getLoad(i);
        if (load.isDamaged())
            std::snprintf(text, sizeof text, "Load %d (damaged at %.2f s)", load.getLoadNumber(),
                          load.getDamagePlace());
        else
            std::snprintf(text, sizeof text, "Load %d", load.getLoadNumber());
        const HTREEITEM item = loadTree.InsertItem(text, root);
        loadItems.push_back(item);
        std::snprintf(text, sizeof text, "Load Format: %d", load.getFormat());
        loadTree.InsertItem(text, item);
        std::snprintf(text, sizeof text, "Header Length: %4.2f", load.getHeaderLength());
        loadTree.InsertItem(text, item);
        std::snprintf(text, sizeof text, "Byte Count: %4d", load.getByteCount());
        loadTree.InsertItem(text, item);
        std::snprintf(text, sizeof text, "Footer Length: %4.2f", load.getFooterLength());
        loadTree.InsertItem(text, item);
        std::snprintf(text, sizeof text, "Checksum: %2x", static_cast<unsigned>(load.getCheckSum()));
        loadTree.InsertItem(text, item);
    }
}
