/*
 * Runs one Start, from the recording's name to a written load file. It derives the output names,
 * checks the recording and then the load file, decodes under faultEndingTheStart, and then sorts
 * out how the run ended. The first refusal line that gets set stops the run, because every later
 * check runs only while the line is still empty.
 */
#include "Kettrin/StartSequence.h"

#include <chrono>

#include "Kettrin/ConversionRun.h"
#include "Kettrin/StartChecks.h"
#include "Kettrin/UserMessage.h"
#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"

StartOutcome runStart(MarbekFile& loadFile, const std::string& recordingName, int basicLoadCount,
                      const StartSteps& steps)
{
    StartOutcome outcome;
    setUpRun(loadFile, basicLoadCount);
    char baseName[MarbekFile::textSize];
    char outputBase[MarbekFile::textSize];
    try {
        outcome.line = deriveRunNames(loadFile, recordingName.c_str(), baseName, outputBase,
                                      outcome.loadFileName);
    } catch (const Error::badOutputFileName&) {
        outcome.line = invalidOutputNameLine;
    }
    if (outcome.line.empty())
        outcome.line = recordingRefusal(recordingName);
    // The caller's own check runs only when a load-file name was derived, and before the user is
    // asked about replacing the file.
    if (outcome.line.empty() && steps.callersRefusal && !outcome.loadFileName.empty())
        outcome.line = steps.callersRefusal(outcome.loadFileName);
    // checkLoadFile fills outcome.line on a refusal. When the user keeps the file, the function
    // returns with no message.
    if (outcome.line.empty() &&
        checkLoadFile(recordingName, outcome.loadFileName, outcome.line) == StartCheck::kept) {
        outcome.end = StartOutcome::End::kept;
        return outcome;
    }
    if (!outcome.line.empty()) {
        reportToUser(outcome.line);
        return outcome;
    }

    outcome.baseName = baseName;
    if (steps.beforeDecoding)
        steps.beforeDecoding();
    const auto started = std::chrono::steady_clock::now();
    bool nameRefused = false;
    const std::string fault = faultEndingTheStart([&] {
        try {
            convertRecording(loadFile, recordingName.c_str(), outputBase);
        } catch (const Error::badOutputFileName&) {
            nameRefused = true;  // by the writer, once the recording is decoded
        }
    });
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Closed whatever the end, so the same object can serve the next Start.
    loadFile.close();
    if (steps.afterDecoding)
        steps.afterDecoding();

    // failed is the default; only a run with no fault and no refused name reaches written.
    outcome.end = StartOutcome::End::failed;
    if (!fault.empty()) {
        // Its line is on the standard error stream already, and the shared
        // code has cleaned up after itself as the fault unwound: the same
        // object serves the next Start.
        outcome.line = fault;
        showMessageLine(fault);
    } else if (nameRefused) {
        outcome.line = invalidOutputNameLine;
        reportToUser(invalidOutputNameLine);
    } else {
        outcome.end = StartOutcome::End::written;
    }
    return outcome;
}
