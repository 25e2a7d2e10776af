#include "Kettrin/StartChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Kettrin/UserMessage.h"

namespace {

void refuse(const char* what, const std::string& name, int error)
{
    reportToUser(std::string(what) + name + ": " + std::strerror(error) + "\n");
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

// The folder a name is resolved in: its part before the last '/', or the
// current folder.
std::string folderOf(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// 0 when the load file can be written, else the system's reason; tells
// whether it exists. Asks the system only, so nothing is left behind.
int loadFileFault(const std::string& name, bool& exists)
{
    exists = false;
    struct stat status;
    if (stat(name.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return EISDIR;
        exists = true;
        return access(name.c_str(), W_OK) == 0 ? 0 : errno;
    }
    if (errno != ENOENT)
        return errno;
    return access(folderOf(name).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// Whether the two names are one file: the same device and the same inode,
// so that a link counts too.
bool sameFile(const char* first, const char* second)
{
    struct stat one;
    struct stat other;
    return stat(first, &one) == 0 && stat(second, &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

}  // namespace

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
    if (const int fault = loadFileFault(loadFileName, exists)) {
        refuse("Unable to write ", loadFileName, fault);
        return false;
    }
    return !exists || askYesNo(loadFileName + " already exists.\nDo you want to replace it?");
}
