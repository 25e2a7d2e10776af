/*
 * Keeps one notifier and one prelude as process-wide function pointers, each setter swapping in
 * the new one and returning the old. fatalStop runs the prelude, flushes standard output so that
 * text already printed comes before the fault's line, writes the line unchanged, clears the
 * notifier before calling it, and exits with status 1.
 */
#include "fatal/Fatal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
FatalNotifier fatalNotifier = nullptr;
FatalPrelude fatalPrelude = nullptr;
}

FatalNotifier setFatalNotifier(FatalNotifier notifier)
{
    const FatalNotifier previous = fatalNotifier;
    fatalNotifier = notifier;
    return previous;
}

FatalPrelude setFatalPrelude(FatalPrelude prelude)
{
    const FatalPrelude previous = fatalPrelude;
    fatalPrelude = prelude;
    return previous;
}

void fatalStop(const std::string& line)
{
    if (fatalPrelude != nullptr)
        fatalPrelude();
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    if (fatalNotifier != nullptr) {
        FatalNotifier notify = fatalNotifier;
        fatalNotifier = nullptr;  // a fault inside the notifier must not loop
        notify(line);
    }
    std::exit(1);
}

std::string refusalLine(const std::string& what, const std::string& name, int error)
{
    // A zero error adds no reason, so the line ends right after the name.
    if (error == 0)
        return what + name + "\n";
    return what + name + ": " + std::strerror(error) + "\n";
}
