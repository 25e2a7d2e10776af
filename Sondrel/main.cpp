// Sondrel: turns a load file (.tvx markup or .bin binary) into a .wav
// recording of the machine's tape signal.

#include <string>

#include "Sondrel/CommandLine.h"
#include "fatal/Fatal.h"

namespace {
// Every fault unwinds to main rather than ending the process where it is
// found, so that each object on the way cleans up after itself: above all
// the recording being written, whose temporary file goes, leaving an earlier
// recording of that name as it was.
void unwindToMain(const std::string& line) { throw FatalStop{line}; }
}  // namespace

int main(int argc, char** argv)
{
    setFatalNotifier(unwindToMain);
    try {
        return runSondrel(argc, argv);
    } catch (const FatalStop&) {
        return 1;  // its line is written
    } catch (...) {
        // Anything else that escapes the run ends the same way, with one
        // line and status 1.
        const std::string line = unexpectedFaultLine();
        setFatalNotifier(nullptr);
        fatalStop(line);
    }
}
