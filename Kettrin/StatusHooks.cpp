// The desktop program's status hooks: the shared code reports through them
// and they write into the main dialog's controls (StatusBinding.h).
//
// A whole conversion runs inside the Start handler, so no window events are
// handled until it ends: the hooks paint the dialog themselves, an accepted
// progress report and a line appended to a view alike. Only what changed is
// painted, and no more often than a screen shows it (paintInterval): a run
// reports hundreds of times a second and appends tens of thousands of lines.
// An accepted report also brings the dialog to the top.

#include "status/StatusHooks.h"

#include <chrono>
#include <climits>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <QTimer>

#include "Kettrin/KettrinDlg.h"
#include "Kettrin/StatusBinding.h"
#include "Kettrin/TapePicture.h"
#include "platform/ui/DialogLayer.h"

namespace {

// A run sets the byte count and the calculated checksum a million times, and
// a screen shows at most 60 of their values a second: the hooks keep the
// value, a store a byte, and give the field its text when it can be seen.
struct PendingField {
    int value = 0;
    bool pending = false;
};
PendingField pendingByteCount;
PendingField pendingChecksum;
bool showScheduled = false;

}  // namespace

namespace StatusBinding {

KettrinDlg* statusDialog = nullptr;
CProgressCtrl* progress = nullptr;
CStatic* fileDurationText = nullptr;
CStatic* byteCountText = nullptr;
CStatic* loadNumberText = nullptr;
CStatic* readChecksumText = nullptr;
CStatic* calculatedChecksumText = nullptr;
CEdit* basicListingEdit = nullptr;
CEdit* hexDumpEdit = nullptr;
TapePicture* tapePicture = nullptr;
MarbekFile* tapeLoads = nullptr;
double lastProgressPosition = 0.0;
ProgressListener progressListener = nullptr;
std::chrono::steady_clock::time_point lastPaint;

void unbindAll()
{
    statusDialog = nullptr;
    progress = nullptr;
    fileDurationText = nullptr;
    byteCountText = nullptr;
    loadNumberText = nullptr;
    readChecksumText = nullptr;
    calculatedChecksumText = nullptr;
    basicListingEdit = nullptr;
    hexDumpEdit = nullptr;
    tapePicture = nullptr;
    tapeLoads = nullptr;
    pendingByteCount.pending = false;
    pendingChecksum.pending = false;
}

}  // namespace StatusBinding

using namespace StatusBinding;

namespace {

// Formats as the printf family does, into a text of any length. The formats
// reach it as values: some carry a flag that printf ignores ("%0.4d", whose
// precision alone gives the leading zeros), which a literal format would
// have the compiler warn about.
std::string formatted(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(arguments);
    return text;
}

// Formatted into a buffer that holds any int.
void setField(CStatic* field, const char* format, int value)
{
    if (field == nullptr)
        return;
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    field->SetWindowText(text);
}

const char hexDigits[] = "0123456789abcdef";

void keepUntilShown(PendingField& field, int value)
{
    field.value = value;
    field.pending = true;
    if (!showScheduled) {
        // Whatever else comes first, the texts are in when the program next
        // waits for events.
        showScheduled = true;
        QTimer::singleShot(0, [] {
            showScheduled = false;
            showPendingFields();
        });
    }
}

// A double truncated toward zero, held to the range of int (NaN gives 0), so
// that no recording length makes the conversion undefined.
int truncated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= INT_MIN)
        return INT_MIN;
    if (value >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

// Paints what changed in the dialog since its last paint, unless that was
// less than paintInterval ago; what is left waits for the next paint.
void paintWhenDue()
{
    if (statusDialog == nullptr || std::chrono::steady_clock::now() - lastPaint < paintInterval)
        return;
    showPendingFields();
    if (tapePicture != nullptr && tapeLoads != nullptr)
        tapePicture->takeLoads(*tapeLoads);
    statusDialog->RedrawWindow(RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    lastPaint = std::chrono::steady_clock::now();
}

void scrollToStart(CEdit* edit)
{
    if (edit != nullptr)
        edit->SetSel(0, 0, false);
}

}  // namespace

void updateProgress(double position, double duration)
{
    // Only a position at or past the last shown one (an unordered
    // comparison, with NaN, counts as below).
    if (!(position >= lastProgressPosition))
        return;
    if (progress != nullptr) {
        // The bar counts seconds in a 16-bit range. A recording of 65,536
        // seconds (18 hours) or more is counted in 65,535 equal steps
        // instead, so that its bar still ends full.
        constexpr int mostSteps = 0xFFFF;
        if (std::isfinite(duration) && duration >= mostSteps + 1.0) {
            progress->SetRange(0, static_cast<short>(mostSteps));
            progress->SetPos(truncated(std::ceil(position + 0.5) / duration * mostSteps));
        } else {
            progress->SetRange(0, static_cast<short>(truncated(duration)));
            progress->SetPos(truncated(std::ceil(position + 0.5)));
        }
    }
    lastProgressPosition = position;
    if (progressListener != nullptr)
        progressListener(position, duration);
    if (duration >= 0.0 && fileDurationText != nullptr) {
        fileDurationText->SetWindowText(formatted("%-4.2f", duration).c_str());
    }
    paintWhenDue();
    if (statusDialog != nullptr)
        statusDialog->BringWindowToTop();
}

void StatusBinding::showPendingFields()
{
    if (pendingByteCount.pending) {
        pendingByteCount.pending = false;
        setField(byteCountText, "%0.4d", pendingByteCount.value);
    }
    if (pendingChecksum.pending) {
        pendingChecksum.pending = false;
        setField(calculatedChecksumText, "%2x", pendingChecksum.value);
    }
}

void showByteCount(int count)
{
    if (byteCountText != nullptr)
        keepUntilShown(pendingByteCount, count);
}

void showLoadNumber(int number) { setField(loadNumberText, "%3d", number); }

void showReadChecksum(int checksum) { setField(readChecksumText, "%2x", checksum); }

void showCalculatedChecksum(int checksum)
{
    if (calculatedChecksumText != nullptr)
        keepUntilShown(pendingChecksum, checksum);
}

void appendToEdit(CEdit* edit, const char* text)
{
    if (edit == nullptr)
        return;
    // At the end whatever the user did with the caret.
    const int length = edit->GetWindowTextLength();
    edit->SetSel(length, length, false);
    edit->ReplaceSel(text, false);
    paintWhenDue();
}

void appendBasicLine(int number, const char* text)
{
    if (basicListingEdit == nullptr)
        return;
    // A listed line may be long: up to 13 characters a program byte.
    appendToEdit(basicListingEdit, formatted("%-0.3d %s\r\n", number, text).c_str());
}

void scrollBasicListingTop() { scrollToStart(basicListingEdit); }

void scrollHexDumpTop() { scrollToStart(hexDumpEdit); }

void appendHexLine(const unsigned char* data, int address, int lastIndex, int count)
{
    constexpr int mostBytes = 16;
    if (hexDumpEdit == nullptr || count < 1 || count > mostBytes)
        return;
    // Address (up to 8 digits), 16 bytes of 3 characters, the line end.
    char line[8 + 3 * mostBytes + 3];
    int length = std::snprintf(line, sizeof line, "%4.4x", static_cast<unsigned>(address));
    // " %2.2x" of each byte, without a formatting call a byte.
    for (int i = count - 1; i >= 0; --i) {
        const unsigned char byte = data[lastIndex - i];
        line[length++] = ' ';
        line[length++] = hexDigits[byte >> 4];
        line[length++] = hexDigits[byte & 0x0f];
    }
    std::memcpy(line + length, "\r\n", 3);
    appendToEdit(hexDumpEdit, line);
}

void showSignalBlock(const unsigned char* values, int count, int width, double firstSecond,
                     double secondsPerValue, double duration)
{
    if (tapePicture == nullptr)
        return;
    tapePicture->envelope().take(values, count, width, firstSecond, secondsPerValue, duration);
    tapePicture->signalChanged();
}
