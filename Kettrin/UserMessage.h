#pragma once

// The desktop program has no console: a line its user must read (a fatal
// stop, a refused file name, loads damaged on the tape) is shown in a
// modal message box as well as written
// to the standard error stream. Before it replaces a file the user did not
// name, it asks.
//
// The box and the question go through replaceable functions, so tests can
// watch what would be shown, and answer what would be asked, without a box
// that waits for a click.

#include <string>

using MessageBoxFunction = void (*)(const std::string& line);
using QuestionFunction = bool (*)(const std::string& question);

// Shows the line (its line end left out) through the current function: a
// modal message box titled with the program's name, unless replaced.
void showMessageLine(const std::string& line);

// Replaces the function; null puts the message box back. Returns the
// previous function.
MessageBoxFunction setMessageBoxFunction(MessageBoxFunction function);

// The text on the standard error stream, as everywhere, and then in a
// message box.
void reportToUser(const std::string& text);

// Asks through the current function: a modal Yes/No message box with No as
// its default, unless replaced. True for Yes.
bool askYesNo(const std::string& question);

// Replaces the function; null puts the message box back. Returns the
// previous function.
QuestionFunction setQuestionFunction(QuestionFunction function);
