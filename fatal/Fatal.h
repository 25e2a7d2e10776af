#pragma once

#include <exception>
#include <new>
#include <string>

// Every unrecoverable fault ends here: the line goes to the standard error
// stream exactly as given (some of the system's messages have no line end),
// and then the notifier, if one is installed, has the last word. Without one
// the process ends with status 1 where the fault was found.
//
// A notifier may show the line (the desktop program has no console) or
// throw FatalStop, so that the fault unwinds to a frame of the program's own
// that knows what the fault ends: a command-line run, one Start of a dialog,
// one fuzz input. The shared code keeps its resources in objects, so that
// unwinding leaves nothing open.
//
// That is the one clean-up rule after a fault: nothing is undone where the
// fault is found; every object drops what it holds unfinished as the fault
// unwinds past it (an output file its hidden temporary file, the load-file
// writer its open elements), and an earlier file of the output's name stays
// as it was. A process that ends here without unwinding (no notifier) may
// leave a hidden temporary file, whose name marks it.
//
// fatalStop removes the notifier before it calls it, so a fault inside the
// notifier cannot loop: install it again where the next piece of work
// begins.
//
// This is its own small library, so that every layer can stop with one line
// without linking the tape and load-file code.
[[noreturn]] void fatalStop(const std::string& line);

using FatalNotifier = void (*)(const std::string& line);
// Installs the notifier (null for none) and returns the one it replaces, so
// that a piece of work can put back what was there before it.
FatalNotifier setFatalNotifier(FatalNotifier notifier);

// Called before the line is written, with nothing: a program that keeps a
// line of its own on a terminal (a progress line that rewrites itself) wipes
// it here, so that the fault's line starts a line of its own. Installs the
// prelude (null for none) and returns the one it replaces.
using FatalPrelude = void (*)();
FatalPrelude setFatalPrelude(FatalPrelude prelude);

// The line for a file the system refused: WHAT, the name as the user wrote
// it, and the system's reason ("Unable to open missing.tvx: No such file or
// directory"); without a reason (0) the line ends after the name.
std::string refusalLine(const std::string& what, const std::string& name, int error);

// What a notifier throws to unwind: the line, already written to the
// standard error stream.
struct FatalStop {
    std::string line;
};

// The line for an exception that nothing on its way handled, so that the
// programs' outermost frames can end with one line and status 1 rather than
// an uncaught exception. Call it only inside a catch block.
inline std::string unexpectedFaultLine()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "Out of memory\n";
    } catch (const std::exception& fault) {
        return std::string("Unexpected error: ") + fault.what() + "\n";
    } catch (...) {
        return "Unexpected error\n";
    }
}
