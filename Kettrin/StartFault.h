#pragma once

// A fault met while a Start decodes the recording or writes its load file
// ends that Start, not the program.

#include <functional>
#include <string>

// Runs the work with a notifier that unwinds a fatal stop to here, so that
// the shared code's objects on the way clean up after themselves. fatalStop
// has written its line on the standard error stream; any other exception
// (memory running out, say) ends the work the same way, with its line
// written here. The program's own notifier is back when this returns, for
// faults outside a Start. Returns the fault's line, empty when there was
// none.
std::string faultEndingTheStart(const std::function<void()>& work);
