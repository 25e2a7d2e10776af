#pragma once

// A fatal stop ends the process, which libFuzzer would count as a crash. In
// the fuzz targets it throws FatalStop instead, so that an input the program
// refuses with its one line is an ordinary, expected outcome.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fatal/Fatal.h"

// Installs the throwing notifier; call it before each input (fatalStop
// removes its notifier once it has used it).
void throwOnFatalStop();

// Writes the input to a file in a private scratch folder, which is also made
// the current folder (the load-file reader writes its screen pictures there).
// Returns the file's name.
std::string writeInputFile(const uint8_t* data, size_t size, const char* name);
