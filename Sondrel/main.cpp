// Sondrel: turns a load file (.tvx markup or .bin binary) into a .wav
// recording of the machine's tape signal.

#include "Sondrel/CommandLine.h"
#include "fatal/Fatal.h"

int main(int argc, char** argv)
{
    // Every fault the run knows of ends with its own line; anything else that
    // escapes it ends the same way, with one line and status 1.
    try {
        return runSondrel(argc, argv);
    } catch (...) {
        fatalStop(unexpectedFaultLine());
    }
}
