#include "Kettrin/MergeRun.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Kettrin/BatchRun.h"
#include "Kettrin/ConversionRun.h"
#include "Kettrin/JsonReport.h"
#include "Kettrin/StartChecks.h"
#include "Kettrin/TapeMerge.h"
#include "Kettrin/UserMessage.h"
#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes the line, its line end added when it has none.
int refuse(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
    if (line.empty() || line.back() != '\n')
        std::fputs("\n", stderr);
    return BatchStatus::notWritten;
}

// The merged load file's name and its place, before anything is decoded:
// the name the writer gives it, none of the captures, a file that can be
// written, and an existing one replaced only when asked.
int refusedOutput(MarbekFile& out, const BatchOptions& options)
{
    const std::string& name = options.mergeName;
    if (name.size() >= MarbekFile::textSize)
        return refuse("Load file name longer than 255 characters");
    bool named = false;
    try {
        named = out.loadFileName(name.c_str()) == name;
    } catch (const Error::badOutputFileName&) {
        named = false;
    }
    if (!named)
        return refuse("Kettrin: --merge needs a load file name ending in .tvx, not '" + name + "'");
    for (const std::string& capture : options.recordings)
        if (capture == name || sameFile(capture.c_str(), name.c_str()))
            return refuse("Unable to write " + name + ": it is one of the captures");
    // The rest as a Start checks its load file; no capture is the load file
    // by now, and the batch mode answers the question from --replace.
    std::string refusal;
    switch (checkLoadFile(options.recordings.front(), name, refusal)) {
    case StartCheck::goOn:
        break;
    case StartCheck::refused:
        return refuse(refusal);
    case StartCheck::kept:
        return refuse(name + " exists and is kept; --replace replaces it");
    }
    return BatchStatus::allWell;
}

// The capture's loads, or false when it cannot be read or decoded (its
// reason on the standard error stream).
bool decodeCapture(const std::string& name, int basicLoadCount, Capture& capture)
{
    if (const std::string refusal = recordingRefusal(name); !refusal.empty()) {
        reportToUser(refusal);
        return false;
    }
    const auto file = std::make_unique<MarbekFile>();
    setUpRun(*file, basicLoadCount);
    followProgress(name);
    const std::string fault = faultEndingTheStart([&] { file->decode(name.c_str()); });
    wipeProgress();
    if (!fault.empty())
        return false;
    capture.name = name;
    for (int i = 0; i < file->getLoadCount(); ++i)
        capture.loads.push_back(*file->getLoad(i));
    return true;
}

// --- JSON Lines -------------------------------------------------------------

const char* kindName(MergedLoad::Kind kind)
{
    switch (kind) {
    case MergedLoad::Kind::intact:
        return "intact";
    case MergedLoad::Kind::combined:
        return "combined";
    case MergedLoad::Kind::damaged:
        return "damaged";
    }
    return "";
}

// The load's object as the batch mode writes it, with where it came from.
std::string jsonLoad(const MergedLoad& merged)
{
    std::string object = loadObject(merged.load);
    object.pop_back();  // its closing brace
    return object + ",\"source\":" + jsonString(merged.source) + ",\"kind\":\"" +
           kindName(merged.kind) + "\",\"line\":" + jsonString(merged.line) + "}\n";
}

std::string jsonTape(const std::string& name, const std::vector<Capture>& captures, int loads,
                     int damaged, int status, double seconds)
{
    std::string names;
    for (const Capture& capture : captures) {
        if (!names.empty())
            names += ',';
        names += jsonString(capture.name);
    }
    char taken[32];
    std::snprintf(taken, sizeof taken, "%.2f", seconds);
    // The words of a recording's own object: the merged tape is written.
    const char* const written = status == BatchStatus::allWell ? "written" : "damaged";
    return "{\"merge\":" + jsonString(name) + ",\"status\":" + jsonString(written) +
           ",\"captures\":[" + names + "],\"loads\":" + std::to_string(loads) +
           ",\"damaged\":" + std::to_string(damaged) + ",\"seconds\":" + taken + "}\n";
}

std::string plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

int merge(const BatchOptions& options)
{
    const Clock::time_point started = Clock::now();
    const std::string& name = options.mergeName;
    const auto out = std::make_unique<MarbekFile>();
    setUpRun(*out, options.basicLoadCount);
    if (const int status = refusedOutput(*out, options))
        return status;

    std::vector<Capture> captures;
    for (const std::string& recording : options.recordings) {
        Capture capture;
        if (decodeCapture(recording, options.basicLoadCount, capture))
            captures.push_back(std::move(capture));
        else
            std::fprintf(stderr, "%s: not decoded, left out of the merge\n", recording.c_str());
    }
    if (captures.empty())
        return refuse("Kettrin: no capture could be decoded; " + name + " not written");

    // Each load in the layout a decode gives a load of its number.
    MarbekFile& file = *out;
    const TapeMerge tape = mergeCaptures(captures, [&file](int number) {
        Load load;
        load.setLoadNumber(number);
        file.chooseLoadFormat(load);
        return load.getFormat();
    });
    if (!tape.refusal.empty())
        return refuse(tape.refusal + "; " + name + " not written");

    std::deque<Load> loads;
    int damaged = 0;
    for (const MergedLoad& merged : tape.loads) {
        loads.push_back(merged.load);
        damaged += merged.load.isDamaged() ? 1 : 0;
    }
    out->setLoads(std::move(loads));
    char outputBase[MarbekFile::textSize];
    std::strcpy(outputBase, name.c_str());  // its length checked above
    const std::string fault = faultEndingTheStart([&] { out->writeOutput(outputBase); });
    if (!fault.empty())
        return refuse(name + ": not written");

    const int status = damaged == 0 ? BatchStatus::allWell : BatchStatus::damaged;
    const std::chrono::duration<double> taken = Clock::now() - started;
    std::string lines;
    for (const MergedLoad& merged : tape.loads)
        lines += options.json ? jsonLoad(merged) : merged.line + "\n";
    if (options.json) {
        lines += jsonTape(name, captures, static_cast<int>(tape.loads.size()), damaged, status,
                          taken.count());
    } else {
        char time[32];
        std::snprintf(time, sizeof time, "%.2f s", taken.count());
        lines += name + ": " + plural(static_cast<int>(tape.loads.size()), "load", "loads") + ", " +
                 std::to_string(damaged) + " damaged, from " +
                 plural(static_cast<int>(captures.size()), "capture", "captures") + ", " + time +
                 "\n";
    }
    // One write, so that runs side by side on one output do not mix them.
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
    return status;
}

}  // namespace

int runMerge(const BatchOptions& options)
{
    return merge(options);
}
