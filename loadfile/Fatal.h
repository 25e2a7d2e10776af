#pragma once

#include <string>

// Every unrecoverable fault ends here: the line goes to the standard error
// stream exactly as given (some of the system's messages have no line end),
// and the process ends with status 1 where the fault was found.
//
// The desktop program has no console, so it installs a notifier that shows
// the same line to its user before the process ends.
[[noreturn]] void fatalStop(const std::string& line);

using FatalNotifier = void (*)(const std::string& line);
void setFatalNotifier(FatalNotifier notifier);
