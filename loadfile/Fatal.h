#pragma once

#include <exception>
#include <new>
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
