#include "Kettrin/StartChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Kettrin/UserMessage.h"
#include "fatal/Fatal.h"
#include "loadfile/OutputFile.h"

namespace {

void refuse(const char* what, const std::string& name, int error)
{
    reportToUser(refusalLine(what, name, error));
}

// 0 when the recording can be opened for reading, else the system's reason.
int recordingFault(const char* name)
{
    struct stat status;
    if (stat(name, &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    return access(name, R_OK) == 0 ? 0 : errno;
}

}  // namespace

bool sameFile(const char* first, const char* second)
{
    struct stat one;
    struct stat other;
    return stat(first, &one) == 0 && stat(second, &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

bool startMayGoOn(const std::string& recordingName, const std::string& loadFileName)
{
    if (recordingName.empty()) {
        reportToUser("No recording named\n");
        return false;
    }
    if (const int fault = recordingFault(recordingName.c_str())) {
        refuse("Unable to open ", recordingName, fault);
        return false;
    }
    if (loadFileName.empty())
        return true;
    if (sameFile(recordingName.c_str(), loadFileName.c_str())) {
        reportToUser("Unable to write " + loadFileName + ": it is the recording itself\n");
        return false;
    }
    bool exists = false;
    // The same check as the writer's own, so that a Start refused there is
    // refused here, before anything is decoded.
    if (const int fault = OutputFile::creationFault(loadFileName, exists)) {
        refuse("Unable to write ", loadFileName, fault);
        return false;
    }
    return !exists || askYesNo(loadFileName + " already exists.\nDo you want to replace it?");
}
