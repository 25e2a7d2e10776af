#pragma once

// Status hooks for tests: every call is kept as one line of text, in order,
// so a test can check what the shared code reported and when.

#include <string>
#include <vector>

namespace RecordingHooks {
// "updateProgress 10 10", "showByteCount 3", "appendBasicLine 10 PRINT ",
// "appendHexLine 0 15 16", "scrollHexDumpTop", ...
std::vector<std::string>& calls();
void clear();
// The calls whose text begins with the given hook name.
std::vector<std::string> callsOf(const std::string& hook);
}  // namespace RecordingHooks
