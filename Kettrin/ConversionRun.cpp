// One conversion run, from the Start button: the recording named in the edit
// is decoded into loads, the loads are written as a markup load file beside
// it, and the tree shows them.
//
// Three names, each at most 255 characters:
//
//   recording name   the edit's text, unchanged        side1.WAV   tape.bin.wav
//   base name        less a trailing ".wav"            side1       tape.bin
//   output base      less ".bin", then ".tvx"          side1       tape
//
// The base name heads the tree; the writer names the file "%s.tvx" of the
// output base. Extensions compare without regard to case, and a name that
// is nothing but an extension is refused (Error::badOutputFileName).
//
// Before anything is decoded, names that cannot work are refused and an
// existing load file is replaced only when the user says so
// (StartChecks.h); after the load file is written, loads damaged on the
// tape are reported (DamagedLoads.h).

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Kettrin/DamagedLoads.h"
#include "Kettrin/KettrinDlg.h"
#include "Kettrin/StartChecks.h"
#include "Kettrin/StatusBinding.h"
#include "Kettrin/UserMessage.h"
#include "loadfile/Error.h"

namespace {

constexpr std::size_t longestName = MarbekFile::textSize - 1;
const char* const loadFileExtension = ".tvx";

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

}  // namespace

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
    loadTree.DeleteAllItems();
    StatusBinding::lastProgressPosition = -1.0;

    loadFile.setFileFormat(2);  // markup
    CString recordingName;
    fileNameEdit.GetWindowText(recordingName);
    loadFile.setRenderScreens(0);
    loadFile.setBasicLoadCount(0);
    loadFile.setMinHalfCycle(0);
    loadFile.setFormatTwoLimit(2);  // load 1 as format 2, the others format 1
    loadFile.setVerbosity(0);
    loadFile.setName("");
    CString countText;
    basicLoadCountCombo.GetWindowText(countText);
    loadFile.setBasicLoadCount(basicLoadCountOf(countText));
    basicListingEdit.SetWindowText("");
    hexDumpEdit.SetWindowText("");

    try {
        char baseName[MarbekFile::textSize];
        char outputBase[MarbekFile::textSize];
        if (deriveNames(recordingName, baseName, outputBase) && startMayGoOn(recordingName, outputBase))
            convert(recordingName, baseName, outputBase);
    } catch (const Error::badOutputFileName&) {
        reportToUser("Invalid output .wav file name\n");
    }
    loadFile.close();
    // The last values and lines, which the hooks may not have painted yet.
    StatusBinding::showPendingFields();
    UpdateWindow();
}

// The base name and the output base of the recording name, or false after
// telling the user why there are none: names that do not fit the 255
// characters of the name buffers, the load file's name included, are
// refused before anything is decoded.
bool KettrinDlg::deriveNames(const char* recordingName, char* baseName, char* outputBase)
{
    if (std::strlen(recordingName) > longestName) {
        reportToUser("Recording name longer than 255 characters\n");
        return false;
    }
    std::strcpy(baseName, recordingName);
    stripExtension(baseName, ".wav");
    std::strcpy(outputBase, baseName);
    stripExtension(outputBase, ".bin");
    stripExtension(outputBase, ".tvx");
    if (std::strlen(outputBase) + std::strlen(loadFileExtension) > longestName) {
        reportToUser("Load file name longer than 255 characters\n");
        return false;
    }
    return true;
}

void KettrinDlg::convert(const char* recordingName, const char* baseName, char* outputBase)
{
    if (loadFile.decode(recordingName) != 0) {
        // Stopped at a bad stop bit: the decoder has written its line to the
        // standard error stream; no file is written and the tree stays empty.
        showMessageLine("Bad stop bit\n");
        return;
    }
    loadFile.writeOutput(outputBase);
    fillTree(baseName);
    reportDamagedLoads(loadFile);
}

// The root with the base name, an item "Load n" per load and five items of
// its values under each, every item behind its siblings; nothing expanded
// or selected.
void KettrinDlg::fillTree(const char* baseName)
{
    const HTREEITEM root = loadTree.InsertItem(baseName, TVI_ROOT);
    char text[64];  // a length of any size is cut, never overrun
    for (int i = 0; i < loadFile.getLoadCount(); ++i) {
        const Load& load = *loadFile.getLoad(i);
        std::snprintf(text, sizeof text, "Load %d", load.getLoadNumber());
        const HTREEITEM item = loadTree.InsertItem(text, root);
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
