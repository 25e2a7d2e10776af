#pragma once

// What a Start makes sure of before it decodes anything, in the order a user
// expects to hear of it:
//
//   1. a recording is named, and it can be read: it exists, is not a
//      folder, may be read;
//   2. the load file is not the recording itself (the same name, or another
//      name of the same file through a link), which its load file would
//      replace;
//   3. the load file can be written as the writer writes it
//      (OutputFile::creationFault): its name, or the file a link of that
//      name points to, is not a folder, an existing file may be written,
//      and its folder takes a new file;
//   4. an existing load file is replaced only when the user says Yes (it is
//      often the very file the recording was made from).
//
// A name that cannot work gets one line, "No recording named", "Unable to
// open NAME: REASON" for the recording and "Unable to write NAME: REASON"
// for the load file, with the system's reason; the Start (StartSequence.h)
// shows it on the standard error stream and in a message box, and the
// dialog stays open for another try. Nothing here creates, truncates or
// deletes a file. Names are resolved in the current folder, as the run
// opens them.

#include <string>

// Step 1: the line that refuses the recording, empty when it may be read.
std::string recordingRefusal(const std::string& recordingName);

enum class StartCheck {
    goOn,     // the run may go on
    refused,  // the load file cannot be written: the refusal holds the line
    kept,     // the load file exists and the user keeps it
};

// Steps 2 to 4. The load file's name is the writer's
// (MarbekFile::loadFileName); an empty one, for a base that the writer
// refuses once the recording is decoded, skips them. The question goes
// through askYesNo.
StartCheck checkLoadFile(const std::string& recordingName, const std::string& loadFileName,
                         std::string& refusal);

// Whether the two names are one file: the same device and the same inode,
// so that another name of it through a link counts too.
bool sameFile(const char* first, const char* second);
