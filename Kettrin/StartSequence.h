#pragma once

// One Start, the same for the dialog's Start button and for each recording
// of the batch mode:
//
//   settings      the load-file object set up for a markup load file
//   names         base name, output base, load file; too long or nothing
//                 but an extension: refused
//   recording     named, and readable (StartChecks.h)
//   caller        the caller's own refusal, if any (the batch mode's load
//                 file written twice in one run)
//   load file     writable and not the recording itself, an existing one
//                 replaced only on Yes (StartChecks.h)
//   decode+write  the recording into loads and the loads into the load
//                 file; a fault ends the Start, not the program
//
// A refusal or a fault is told once, on the standard error stream and in a
// message box (UserMessage.h: the batch mode puts no box in place); what the
// Start ends with, and the line it told, come back to the caller, which shows
// the loads its own way (the dialog's tree, the batch mode's lines).

#include <functional>
#include <string>

class MarbekFile;

struct StartOutcome {
    enum class End {
        refused,  // a name or a check refused it: nothing decoded
        kept,     // the load file exists and is kept: nothing decoded
        failed,   // decoded, but a fault or the writer's refusal ended it
        written,  // the load file is written; the loads are in the object
    };
    End end = End::refused;
    std::string baseName;      // the recording name less ".wav" (the tree's root)
    std::string loadFileName;  // the writer's name for the load file; empty when the names were refused
    std::string line;          // refused or failed: the line the user was told, with its line end
    double seconds = 0.0;      // taken by decoding and writing
};

struct StartSteps {
    // Once the names are known, before the checks: a refusal line of the
    // caller's own for this load file, or empty to go on.
    std::function<std::string(const std::string& loadFileName)> callersRefusal;
    // Once the Start goes on, before anything is decoded (the dialog clears
    // the last run).
    std::function<void()> beforeDecoding;
    // Once decoding and writing are over, before any line is told (the batch
    // mode wipes its progress line).
    std::function<void()> afterDecoding;
};

StartOutcome runStart(MarbekFile& loadFile, const std::string& recordingName, int basicLoadCount,
                      const StartSteps& steps);
