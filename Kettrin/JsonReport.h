#pragma once

// The batch mode's report for programs: one JSON object a recording, on a
// line of its own (JSON Lines), written by hand:
//
//   {"recording":"side1.wav","status":"damaged","loadFile":"side1.tvx",
//    "seconds":0.841,"reason":null,"loads":[LOAD,...]}
//
//   LOAD = {"number":3,"format":1,"byteCount":517,"readCheckSum":null,
//           "checkSum":61,"damaged":true,"damage":"badStopBit",
//           "damagePlace":12.340000,"reading":"asRecorded",
//           "tapeStart":10.203129,"tapeEnd":14.112018}
//
// status is "written", "damaged" (written, some loads damaged) or "failed"
// (no load file: loadFile is null and reason the line that says why, without
// its line end; loads is empty). readCheckSum is null for a load cut short
// before its check-sum byte; damage and damagePlace are null for an intact
// load. Seconds are numbers with a decimal point whatever the locale.
//
// Strings are valid UTF-8 whatever a file name holds: quotes, backslashes
// and control characters are escaped, and each byte that begins no valid
// UTF-8 sequence becomes U+FFFD.

#include <string>
#include <string_view>

class Load;
class MarbekFile;

// The text as a JSON string, quotes included.
std::string jsonString(std::string_view text);

// One load's object.
std::string loadObject(const Load& load);

struct RecordingReport {
    std::string recording;
    const char* status = "failed";  // "written", "damaged" or "failed"
    std::string loadFile;           // empty: none written (null)
    double seconds = 0.0;
    std::string reason;             // empty: none (null); one line end at its end is left out
};

// One recording's object and its line end; the loads are the load-file
// object's (none when null).
std::string recordingLine(const RecordingReport& report, MarbekFile* loads);
