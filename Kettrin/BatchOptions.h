#pragma once

// The command line of the batch mode:
//
//   Kettrin --batch [--json] [--basic-load-count N] [--replace] RECORDING...
//
// Options may stand anywhere among the recordings, in either form
// "--basic-load-count N" or "--basic-load-count=N"; "--" ends them, so that
// a recording whose name begins with "-" can be named.

#include <string>
#include <vector>

struct BatchOptions {
    int basicLoadCount = 1;  // as the dialog starts
    bool replace = false;
    bool json = false;  // one JSON object a recording (JsonReport.h) in place of the text lines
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
