#pragma once

// The command line of the batch mode:
//
//   Kettrin --batch [--json] [--basic-load-count N] [--replace] RECORDING...
//   Kettrin --batch --merge OUT.tvx [--json] [--basic-load-count N] [--replace] CAPTURE...
//
// Options may stand anywhere among the recordings, in either form
// "--basic-load-count N" or "--basic-load-count=N" (and so "--merge"); "--"
// ends them, so that a recording whose name begins with "-" can be named.
// With --merge the recordings are captures of one tape, made into one load
// file (MergeRun.h).

#include <string>
#include <vector>

struct BatchOptions {
    int basicLoadCount = 1;  // as the dialog starts
    bool replace = false;
    bool json = false;  // JSON Lines (JsonReport.h, MergeRun.h) in place of the text lines
    std::string mergeName;  // --merge: the load file of the merged captures
    std::vector<std::string> recordings;
};

// Whether the command line asks for the batch mode: "--batch" among the
// options.
bool asksForBatch(int argc, const char* const* argv);

// The options of a batch command line, or false with the one line that
// tells the user what is wrong (an unknown option, a missing or bad N, no
// recording named).
bool parseBatchOptions(int argc, const char* const* argv, BatchOptions& options,
                       std::string& wrongUse);
