#pragma once

// The command line of Kettrin:
//
//   Kettrin [--] [RECORDING]    the dialog, RECORDING's name in its file field
//   Kettrin --batch ...         the batch mode (BatchOptions.h), no dialog
//   Kettrin --help              the usage, on the standard output
//   Kettrin --version           the name and version, on the standard output
//
// It is read before Qt starts, so that help, version and a refused command
// line need no display. "--" ends the options: a recording whose name begins
// with a minus sign follows it.

#include <string>

#include "Kettrin/BatchOptions.h"

struct KettrinCommand {
    enum class Action { OpenDialog, RunBatch, PrintHelp, PrintVersion, Refuse };
    Action action = Action::OpenDialog;
    std::string recordingName;  // OpenDialog: the file field's first text, may be empty
    BatchOptions batch;         // RunBatch: its options and recordings
    std::string refusal;        // Refuse: one line for the standard error stream
};

// argv[0] is the program; the arguments follow it.
KettrinCommand readCommandLine(int argc, const char* const* argv);

std::string kettrinHelpText();
std::string kettrinVersionText();
