/*
 * Each status hook call becomes one line of text, its hook name and then its arguments separated
 * by blanks, appended in call order to one list. calls() owns that list, clear() empties it, and
 * callsOf() picks out one hook's lines from it.
 */
#include "tests/support/RecordingHooks.h"

#include <cstdio>

#include "status/StatusHooks.h"

namespace RecordingHooks {
std::vector<std::string>& calls()
{
    // A function-local static, built on first use and shared by every hook for the life of the
    // process.
    static std::vector<std::string> recorded;
    return recorded;
}

void clear() { calls().clear(); }

std::vector<std::string> callsOf(const std::string& hook)
{
    std::vector<std::string> found;
    for (const std::string& call : calls())
        if (call.compare(0, hook.size(), hook) == 0 &&
            (call.size() == hook.size() || call[hook.size()] == ' '))
            found.push_back(call);
    return found;
}
}  // namespace RecordingHooks

namespace {
void record(const std::string& text) { RecordingHooks::calls().push_back(text); }

std::string number(double value)
{
    char text[64];
    // %g keeps six significant digits: 10.0 prints as "10", 0.1234567 as "0.123457".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
}  // namespace

void updateProgress(double position, double duration)
{
    record("updateProgress " + number(position) + " " + number(duration));
}
void showByteCount(int count) { record("showByteCount " + std::to_string(count)); }
void showLoadNumber(int number) { record("showLoadNumber " + std::to_string(number)); }
void showReadChecksum(int checksum) { record("showReadChecksum " + std::to_string(checksum)); }
void showCalculatedChecksum(int checksum)
{
    record("showCalculatedChecksum " + std::to_string(checksum));
}
// The edit control is ignored; only the text is kept.
void appendToEdit(CEdit*, const char* text) { record(std::string("appendToEdit ") + text); }
void appendBasicLine(int number, const char* text)
{
    record("appendBasicLine " + std::to_string(number) + " " + text);
}
void scrollBasicListingTop() { record("scrollBasicListingTop"); }
void scrollHexDumpTop() { record("scrollHexDumpTop"); }
// Not recorded: a block of samples says nothing of the decoding.
void showSignalBlock(const unsigned char*, int, int, double, double, double) {}

void appendHexLine(const unsigned char*, int address, int lastIndex, int count)
{
    record("appendHexLine " + std::to_string(address) + " " + std::to_string(lastIndex) + " " +
           std::to_string(count));
}
