/*
 * Swaps in a notifier that throws FatalStop for the duration of the work, so that a fatal stop
 * unwinds to here and becomes the returned line.
 */
#include "Kettrin/StartFault.h"

#include <cstdio>

#include "fatal/Fatal.h"

namespace {
[[noreturn]] void endTheStart(const std::string& line) { throw FatalStop{line}; }
}  // namespace

std::string faultEndingTheStart(const std::function<void()>& work)
{
    const FatalNotifier programs = setFatalNotifier(endTheStart);
    std::string line;
    try {
        work();
    } catch (const FatalStop& stop) {
        line = stop.line;
    } catch (...) {
        line = unexpectedFaultLine();
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    setFatalNotifier(programs);
    return line;
}
