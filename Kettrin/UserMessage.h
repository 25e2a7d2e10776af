#pragma once

// The desktop program has no console: a line its user must read (a fatal
// stop, a decoding stopped at a bad stop bit, a refused file name) is shown
// in a modal message box as well as written to the standard error stream.
//
// The box is shown through a replaceable function, so tests can watch what
// would be shown without a box that waits for a click.

#include <string>

using MessageBoxFunction = void (*)(const std::string& line);

// Shows the line (its line end left out) through the current function: a
// modal message box titled with the program's name, unless replaced.
void showMessageLine(const std::string& line);

// Replaces the function; null puts the message box back. Returns the
// previous function.
MessageBoxFunction setMessageBoxFunction(MessageBoxFunction function);
