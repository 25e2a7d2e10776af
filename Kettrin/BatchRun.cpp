#include "Kettrin/BatchRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Kettrin/DamagedLoads.h"
#include "Kettrin/JsonReport.h"
#include "Kettrin/MergeRun.h"
#include "Kettrin/StartSequence.h"
#include "Kettrin/StatusBinding.h"
#include "Kettrin/UserMessage.h"
#include "fatal/Fatal.h"
#include "loadfile/MarbekFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// The Start's checks ask before they replace a file; here the command line
// has answered already. Their other lines are on the standard error stream
// already, and no box shows them.
bool replaceExisting = false;
bool answerFromTheCommandLine(const std::string&) { return replaceExisting; }
void noBox(const std::string&) {}

// The progress line on a terminal: rewritten a few times a second, and
// wiped before any other line, a fault's line on the standard error stream
// included.
struct ProgressLine {
    std::string name;
    Clock::time_point lastShown;
    bool shown = false;
};
ProgressLine progressLine;
constexpr auto shownEvery = std::chrono::milliseconds(100);

void showProgress(double position, double duration)
{
    const Clock::time_point now = Clock::now();
    if (progressLine.shown && now - progressLine.lastShown < shownEvery)
        return;
    std::printf("\r%s: %.0f of %.0f s\033[K", progressLine.name.c_str(), position, duration);
    std::fflush(stdout);
    progressLine.lastShown = now;
    progressLine.shown = true;
}

}  // namespace

void followProgress(const std::string& recording)
{
    progressLine.name = recording;
    StatusBinding::lastProgressPosition = -1.0;
}

void wipeProgress()
{
    if (progressLine.shown) {
        std::fputs("\r\033[K", stdout);
        std::fflush(stdout);
    }
    progressLine.shown = false;
}

namespace {

// The load files this run has written, by the file itself (device and
// inode), so that a later recording whose load file is one of them, by the
// same name or another, is refused rather than replacing it.
class WrittenLoadFiles {
public:
    void add(const std::string& loadFile, const std::string& recording)
    {
        struct stat status;
        if (stat(loadFile.c_str(), &status) == 0)
            files.push_back({status.st_dev, status.st_ino, recording});
    }
    // The recording that wrote the file of this name in this run, or null.
    const std::string* writerOf(const std::string& loadFile) const
    {
        struct stat status;
        if (stat(loadFile.c_str(), &status) != 0)
            return nullptr;
        for (const Written& file : files)
            if (file.device == status.st_dev && file.inode == status.st_ino)
                return &file.recording;
        return nullptr;
    }

private:
    struct Written {
        dev_t device;
        ino_t inode;
        std::string recording;
    };
    std::vector<Written> files;
};

// What became of one recording.
struct RecordingResult {
    int status = BatchStatus::notWritten;
    std::string loadFile;  // empty when none was written
    std::string reason;    // why not, one line with its line end; empty when written
    double seconds = 0.0;
};

int damagedLoads(MarbekFile& loadFile)
{
    int damaged = 0;
    for (int i = 0; i < loadFile.getLoadCount(); ++i)
        damaged += loadFile.getLoad(i)->isDamaged() ? 1 : 0;
    return damaged;
}

std::string plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The text lines of a written recording, in one piece.
std::string resultLines(const std::string& recording, MarbekFile& loadFile, double seconds)
{
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", seconds);
    return recording + ": " + plural(loadFile.getLoadCount(), "load", "loads") + ", " +
           std::to_string(damagedLoads(loadFile)) + " damaged, " + time + "\n" +
           damageLines(loadFile);
}

const char* statusName(int status)
{
    if (status == BatchStatus::allWell)
        return "written";
    return status == BatchStatus::damaged ? "damaged" : "failed";
}

// One recording to its load file by the Start sequence: its result, and its
// lines printed.
RecordingResult convertOne(const std::string& recording, const BatchOptions& options,
                           WrittenLoadFiles& written)
{
    const auto loadFile = std::make_unique<MarbekFile>();
    RecordingResult result;
    bool writtenTwice = false;
    StartSteps steps;
    steps.callersRefusal = [&](const std::string& loadFileName) {
        const std::string* writer = written.writerOf(loadFileName);
        if (writer == nullptr)
            return std::string();
        writtenTwice = true;
        result.reason = loadFileName + " is written from " + *writer + " in this run\n";
        return recording + ": " + loadFileName + " is written from " + *writer +
               " in this run; no load file written\n";
    };
    steps.beforeDecoding = [&recording] { followProgress(recording); };
    steps.afterDecoding = wipeProgress;
    const StartOutcome outcome = runStart(*loadFile, recording, options.basicLoadCount, steps);

    result.seconds = outcome.seconds;
    if (outcome.end == StartOutcome::End::written) {
        written.add(outcome.loadFileName, recording);
        result.loadFile = outcome.loadFileName;
        result.status =
            damagedLoads(*loadFile) == 0 ? BatchStatus::allWell : BatchStatus::damaged;
    } else {
        if (outcome.end == StartOutcome::End::kept) {
            result.reason = outcome.loadFileName + " exists and is kept; --replace replaces it\n";
            std::fputs(result.reason.c_str(), stderr);
        } else if (!writtenTwice) {
            result.reason = outcome.line;
        }
        if (!writtenTwice)
            std::fprintf(stderr, "%s: no load file written\n", recording.c_str());
        std::fflush(stderr);
    }

    // One write for the recording's lines, so that runs side by side on one
    // output do not mix them.
    std::string lines;
    if (options.json) {
        RecordingReport report;
        report.recording = recording;
        report.status = statusName(result.status);
        report.loadFile = result.loadFile;
        report.seconds = result.seconds;
        report.reason = result.reason;
        lines = recordingLine(report, result.loadFile.empty() ? nullptr : loadFile.get());
    } else if (!result.loadFile.empty()) {
        lines = resultLines(recording, *loadFile, result.seconds);
    }
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
    return result;
}

// Each recording to its load file in turn; the run's status.
int convertAll(const BatchOptions& options)
{
    WrittenLoadFiles written;
    bool anyNotWritten = false;
    bool anyDamaged = false;
    for (const std::string& recording : options.recordings) {
        const int status = convertOne(recording, options, written).status;
        anyNotWritten = anyNotWritten || status == BatchStatus::notWritten;
        anyDamaged = anyDamaged || status == BatchStatus::damaged;
    }
    if (anyNotWritten)
        return BatchStatus::notWritten;
    return anyDamaged ? BatchStatus::damaged : BatchStatus::allWell;
}

}  // namespace

int runBatch(const BatchOptions& options)
{
    replaceExisting = options.replace;
    const MessageBoxFunction box = setMessageBoxFunction(noBox);
    const QuestionFunction question = setQuestionFunction(answerFromTheCommandLine);
    const StatusBinding::ProgressListener listener = StatusBinding::progressListener;
    StatusBinding::progressListener = isatty(STDOUT_FILENO) ? showProgress : nullptr;
    const FatalPrelude prelude = setFatalPrelude(wipeProgress);

    const int status = options.mergeName.empty() ? convertAll(options) : runMerge(options);

    setFatalPrelude(prelude);
    StatusBinding::progressListener = listener;
    setQuestionFunction(question);
    setMessageBoxFunction(box);
    return status;
}
