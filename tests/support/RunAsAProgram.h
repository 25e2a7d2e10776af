#pragma once

// The frame both programs put around their work, for death tests of what a
// fault leaves behind: a fault unwinds to it (fatal/Fatal.h) and ends the
// process with status 1; work that returns ends it with status 0.

#include <cstdlib>
#include <string>

#include "fatal/Fatal.h"

template <class Work>
[[noreturn]] void runAsAProgram(Work&& work)
{
    setFatalNotifier([](const std::string& line) { throw FatalStop{line}; });
    try {
        work();
    } catch (const FatalStop&) {
        std::exit(1);
    }
    std::exit(0);
}
