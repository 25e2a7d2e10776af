// Sondrel: turns a load file (.tvx markup or .bin binary) into a .wav
// recording of the machine's tape signal.

#include "Sondrel/CommandLine.h"

int main(int argc, char** argv) { return runSondrel(argc, argv); }
