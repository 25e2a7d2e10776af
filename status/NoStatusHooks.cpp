// The command-line program shows no status: every hook does nothing.
#include "status/StatusHooks.h"

void updateProgress(double, double) {}
void showByteCount(int) {}
void showLoadNumber(int) {}
void showReadChecksum(int) {}
void showCalculatedChecksum(int) {}
void appendToEdit(CEdit*, const char*) {}
void appendBasicLine(int, const char*) {}
void scrollBasicListingTop() {}
void scrollHexDumpTop() {}
void appendHexLine(const unsigned char*, int, int, int) {}
void showSignalBlock(const unsigned char*, int, int, double, double, double) {}
