/*
 * Holds the file-system checks a Start runs before decoding: recordingRefusal for the recording
 * and checkLoadFile for the load file, both built on stat. checkLoadFile first tests whether the
 * load file is the recording, then runs the writer's own creation check, and asks the user only
 * when both have passed.
 */
#include "Kettrin/StartChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Kettrin/UserMessage.h"
#include "fatal/Fatal.h"
#include "loadfile/OutputFile.h"

namespace {

// 0 when the recording can be opened for reading, else the system's reason.
int recordingFault(const char* name)
{
    // stat follows links, so a link to a folder counts as a folder. access then tests read
    // permission for the real user.
    struct stat status;
    if (stat(name, &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    return access(name, R_OK) == 0 ? 0 : errno;
}

}  // namespace

// False when either name cannot be stat'ed, so a load file not yet created never counts as the
// recording.
bool sameFile(const char* first, const char* second)
{
    struct stat one;
    struct stat other;
    return stat(first, &one) == 0 && stat(second, &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

std::string recordingRefusal(const std::string& recordingName)
{
    if (recordingName.empty())
        return "No recording named\n";
    if (const int fault = recordingFault(recordingName.c_str()))
        return refusalLine("Unable to open ", recordingName, fault);
    return "";
}

StartCheck checkLoadFile(const std::string& recordingName, const std::string& loadFileName,
                         std::string& refusal)
{
    refusal.clear();
    if (loadFileName.empty())
        return StartCheck::goOn;
    if (sameFile(recordingName.c_str(), loadFileName.c_str())) {
        refusal = "Unable to write " + loadFileName + ": it is the recording itself\n";
        return StartCheck::refused;
    }
    bool exists = false;
    // The same check as the writer's own, so that a Start refused there is
    // refused here, before anything is decoded.
    if (const int fault = OutputFile::creationFault(loadFileName, exists)) {
        refusal = refusalLine("Unable to write ", loadFileName, fault);
        return StartCheck::refused;
    }
    if (exists && !askYesNo(loadFileName + " already exists.\nDo you want to replace it?"))
        return StartCheck::kept;
    return StartCheck::goOn;
}
