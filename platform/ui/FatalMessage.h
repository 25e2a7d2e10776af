#pragma once

// Shows the line of a fatal stop to the user of a desktop program, which has
// no console: a modal message box with the line (without its line end),
// titled with the application's name, in front of the main window. Install
// it with setFatalNotifier(showFatalMessage); the process ends when the box
// is closed. Does nothing before Qt runs.

#include <string>

void showFatalMessage(const std::string& line);
