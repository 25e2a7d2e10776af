#include "Kettrin/StartChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Kettrin/UserMessage.h"
#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"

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

// The name the writer gives the load file: the output base less a trailing
// ".bin" and then ".tvx" once more, and ".tvx". False when that leaves
// nothing: the writer refuses such a base after decoding, as it always has,
// and writes no file.
bool loadFileNameOf(const char* outputBase, std::string& name)
{
    char base[MarbekFile::textSize];
    std::strcpy(base, outputBase);  // the run's names fit these buffers
    try {
        stripExtension(base, ".bin");
        stripExtension(base, ".tvx");
    } catch (const Error::badOutputFileName&) {
        return false;
    }
    name = std::string(base) + ".tvx";
    return true;
}

}  // namespace

bool startMayGoOn(const char* recordingName, const char* outputBase)
{
    if (const int fault = recordingFault(recordingName)) {
        refuse("Unable to open ", recordingName, fault);
        return false;
    }
    std::string loadFileName;
    if (!loadFileNameOf(outputBase, loadFileName))
        return true;
    bool exists = false;
    if (const int fault = loadFileFault(loadFileName, exists)) {
        refuse("Unable to write ", loadFileName, fault);
        return false;
    }
    return !exists || askYesNo(loadFileName + " already exists.\nDo you want to replace it?");
}
