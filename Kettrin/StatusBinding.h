#pragma once

// Where the status hooks write: the main dialog's controls, bound by the
// Start handler at the beginning of every run. All are null until the first
// Start, and a hook whose control is null has no effect; the binding stays
// after a run, since the dialog lives until the program ends.

#include <chrono>

class CEdit;
class CProgressCtrl;
class CStatic;
class KettrinDlg;
class MarbekFile;
class TapePicture;

namespace StatusBinding {

extern KettrinDlg* statusDialog;  // painted and brought to the top by progress reports
extern CProgressCtrl* progress;
extern CStatic* fileDurationText;
extern CStatic* byteCountText;
extern CStatic* loadNumberText;
extern CStatic* readChecksumText;
extern CStatic* calculatedChecksumText;
extern CEdit* basicListingEdit;
extern CEdit* hexDumpEdit;
// The picture of the tape: the recording's samples go into its envelope as
// they are read, and the loads of tapeLoads into its bands whenever the
// hooks paint.
extern TapePicture* tapePicture;
extern MarbekFile* tapeLoads;

// Also told every progress report that is shown: the batch mode's line on a
// terminal, which has no dialog. Null for none.
using ProgressListener = void (*)(double position, double duration);
extern ProgressListener progressListener;

// Seconds: the last position that updateProgress showed. A run starts it at
// -1.0, so its first report is shown whatever it says; later reports below
// it are dropped.
extern double lastProgressPosition;

// When the hooks last painted the dialog. They paint what changed at most
// once in paintInterval, as often as a screen can show it; whoever ends a
// run shows the fields' last values (showPendingFields) and paints the rest
// (CWnd::UpdateWindow), so the dialog ends showing the last values.
extern std::chrono::steady_clock::time_point lastPaint;
constexpr std::chrono::steady_clock::duration paintInterval = std::chrono::microseconds(1000000 / 60);

// The byte count and the calculated checksum, which the decoder sets for
// every byte it reads, get their texts when the hooks paint, when the
// program next waits for events, or when this is called.
void showPendingFields();

// Leaves every hook without effect again (the dialog going away, tests).
void unbindAll();

}  // namespace StatusBinding
