#pragma once

// The command line of Kettrin:
//
//   Kettrin [QT-OPTION...] [--] [RECORDING]
//                               the dialog, RECORDING's name in its file field
//   Kettrin --batch ...         the batch mode (BatchOptions.h), no dialog
//   Kettrin --help              the usage, on the standard output
//   Kettrin --version           the name and version, on the standard output
//
// It is read before Qt starts, so that help, version and a refused command
// line need no display. "--" ends the options: a recording whose name begins
// with a minus sign follows it. Qt's own options (-platform NAME, -display
// HOST:SCREEN, -style NAME, ...; with one dash or two, as Qt takes them) are
// kept, in their order, for the dialog's QApplication, which sees nothing
// else of the command line.

#include <string>
#include <vector>

#include "Kettrin/BatchOptions.h"

struct KettrinCommand {
    enum class Action { OpenDialog, RunBatch, PrintHelp, PrintVersion, Refuse };
    Action action = Action::OpenDialog;
    std::string recordingName;  // OpenDialog: the file field's first text, may be empty
    std::vector<std::string> qtArguments;  // OpenDialog: Qt's own options and their values
    BatchOptions batch;         // RunBatch: its options and recordings
    std::string refusal;        // Refuse: one line for the standard error stream
};

// argv[0] is the program; the arguments follow it.
KettrinCommand readCommandLine(int argc, const char* const* argv);

std::string kettrinHelpText();
std::string kettrinVersionText();

// The environment that tells whether Qt finds a display.
struct DisplayEnvironment {
    std::string display;         // DISPLAY: an X server
    std::string waylandDisplay;  // WAYLAND_DISPLAY: a Wayland compositor
    std::string qtPlatform;      // QT_QPA_PLATFORM: Qt's platform, or a list of them split by ';'
};
DisplayEnvironment displayEnvironment();

// Whether the dialog has somewhere to show: an X server (DISPLAY, or the
// -display option for Qt's X platform) or a Wayland compositor named, or a
// platform (the -platform option, else QT_QPA_PLATFORM) that needs neither,
// such as offscreen, vnc or linuxfb.
// Without, Qt would end the program with an abort of its own.
bool dialogFindsDisplay(const KettrinCommand& command, const DisplayEnvironment& environment);

extern const char noDisplayLine[];
