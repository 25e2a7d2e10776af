#pragma once

// Runs a handler of the dialog layer. Handlers run inside Qt's event
// delivery, which no exception may cross: one that escapes a handler ends
// the program as a fatal fault does (its line on the standard error stream,
// the message box the program installed, status 1), never by unwinding
// through Qt's frames.

#include <functional>

void runHandler(const std::function<void()>& handler);
