#pragma once

// Asks the user of a desktop program a Yes/No question: a modal message box
// with the question, titled with the application's name, in front of the
// main window, No the default button, so that Enter or Escape leaves
// things as they are. True when the user chose Yes; false before Qt runs.

#include <string>

bool askQuestion(const std::string& question);
