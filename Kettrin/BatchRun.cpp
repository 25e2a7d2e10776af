#include "Kettrin/BatchRun.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "Kettrin/ConversionRun.h"
#include "Kettrin/DamagedLoads.h"
#include "Kettrin/MergeRun.h"
#include "Kettrin/StartChecks.h"
#include "Kettrin/StatusBinding.h"
#include "Kettrin/UserMessage.h"
#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// The Start's checks ask before they replace a file; here the command line
// has answered already. Their other lines are on the standard error stream
// already, and no box shows them.
bool replaceExisting = false;
bool askedToReplace = false;
bool answerFromTheCommandLine(const std::string&)
{
    askedToReplace = true;
    return replaceExisting;
}
void noBox(const std::string&) {}

// The progress line on a terminal: rewritten a few times a second, and
// wiped before the result line.
struct ProgressLine {
    std::string name;
    Clock::time_point started;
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

void wipeProgress()
{
    if (progressLine.shown)
        std::fputs("\r\033[K", stdout);
    progressLine.shown = false;
}

std::string plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One recording to its load file: its status, and its lines printed.
int convertOne(const std::string& recordingName, const BatchOptions& options)
{
    const auto loadFile = std::make_unique<MarbekFile>();
    setUpRun(*loadFile, options.basicLoadCount);
    char baseName[MarbekFile::textSize];
    char outputBase[MarbekFile::textSize];
    std::string loadFileName;
    try {
        if (!deriveRunNames(*loadFile, recordingName.c_str(), baseName, outputBase, loadFileName))
            return BatchStatus::notWritten;
    } catch (const Error::badOutputFileName&) {
        std::fputs(invalidOutputNameLine, stderr);
        return BatchStatus::notWritten;
    }
    askedToReplace = false;
    if (!startMayGoOn(recordingName, loadFileName)) {
        if (askedToReplace)
            std::fprintf(stderr, "%s exists and is kept; --replace replaces it\n",
                         loadFileName.c_str());
        return BatchStatus::notWritten;
    }

    progressLine.name = recordingName;
    progressLine.started = Clock::now();
    StatusBinding::lastProgressPosition = -1.0;
    bool nameRefused = false;
    const std::string fault = faultEndingTheStart([&] {
        try {
            convertRecording(*loadFile, recordingName.c_str(), outputBase);
        } catch (const Error::badOutputFileName&) {
            nameRefused = true;  // by the writer, once the recording is decoded
        }
    });
    const std::chrono::duration<double> taken = Clock::now() - progressLine.started;
    wipeProgress();
    if (!fault.empty() || nameRefused) {
        if (nameRefused)
            std::fputs(invalidOutputNameLine, stderr);
        std::fprintf(stderr, "%s: no load file written\n", recordingName.c_str());
        return BatchStatus::notWritten;
    }

    int damaged = 0;
    for (int i = 0; i < loadFile->getLoadCount(); ++i)
        damaged += loadFile->getLoad(i)->isDamaged() ? 1 : 0;
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", taken.count());
    // One write for the recording's lines, so that runs side by side on one
    // output do not mix them.
    const std::string lines = recordingName + ": " +
                              plural(loadFile->getLoadCount(), "load", "loads") + ", " +
                              std::to_string(damaged) + " damaged, " + time + "\n" +
                              damageLines(*loadFile);
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
    return damaged == 0 ? BatchStatus::allWell : BatchStatus::damaged;
}

}  // namespace

int runBatch(const BatchOptions& options)
{
    if (!options.mergeName.empty())
        return runMerge(options);
    replaceExisting = options.replace;
    const MessageBoxFunction box = setMessageBoxFunction(noBox);
    const QuestionFunction question = setQuestionFunction(answerFromTheCommandLine);
    const StatusBinding::ProgressListener listener = StatusBinding::progressListener;
    StatusBinding::progressListener = isatty(STDOUT_FILENO) ? showProgress : nullptr;

    bool anyNotWritten = false;
    bool anyDamaged = false;
    for (const std::string& recording : options.recordings) {
        const int status = convertOne(recording, options);
        anyNotWritten = anyNotWritten || status == BatchStatus::notWritten;
        anyDamaged = anyDamaged || status == BatchStatus::damaged;
    }

    StatusBinding::progressListener = listener;
    setQuestionFunction(question);
    setMessageBoxFunction(box);
    if (anyNotWritten)
        return BatchStatus::notWritten;
    return anyDamaged ? BatchStatus::damaged : BatchStatus::allWell;
}
