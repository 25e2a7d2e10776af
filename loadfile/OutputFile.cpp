#include "loadfile/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// A name part of a folder entry holds at most this many bytes.
constexpr std::size_t longestEntryName = 255;
constexpr char uniqueTail[] = ".XXXXXX";

// The process's umask. Linux reports it; elsewhere it can only be read by
// setting it, which leaves a moment in which another thread of the process
// would create files with none.
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The permissions open() gives a file it creates: read and write for all,
// less the umask (mkstemp's own are 0600).
mode_t createdFileMode() { return static_cast<mode_t>(0666 & ~currentUmask()); }

// Whether the final name can take the finished file the way a plain open for
// writing would have: absent, or a file that may be written.
bool replaceable(const std::string& name)
{
    struct stat status;
    if (::stat(name.c_str(), &status) != 0)
        return errno == ENOENT;
    return !S_ISDIR(status.st_mode) && ::access(name.c_str(), W_OK) == 0;
}
}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& name)
{
    discard();
    if (name.empty() || name.back() == '/' || !replaceable(name))
        return false;

    // ".name.XXXXXX" beside the final file; a long name is cut so that the
    // entry still fits a folder.
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string entry = "." + name.substr(folder.size());
    const std::size_t room = longestEntryName - (sizeof uniqueTail - 1);
    if (entry.size() > room)
        entry.resize(room);
    std::string pattern = folder + entry + uniqueTail;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');

    const int descriptor = ::mkstemp(buffer.data());
    if (descriptor < 0)
        return false;
    temporary = buffer.data();
    const bool ready = ::fchmod(descriptor, createdFileMode()) == 0;
    ::close(descriptor);
    if (ready)
        stream.open(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!stream.is_open()) {
        std::remove(temporary.c_str());
        temporary.clear();
        return false;
    }
    finalName = name;
    return true;
}

bool OutputFile::commit()
{
    if (!stream.is_open())
        return false;
    stream.close();
    if (stream.fail() || std::rename(temporary.c_str(), finalName.c_str()) != 0) {
        std::remove(temporary.c_str());
        temporary.clear();
        return false;
    }
    temporary.clear();
    return true;
}

void OutputFile::discard()
{
    if (stream.is_open())
        stream.close();
    stream.clear();
    if (!temporary.empty()) {
        std::remove(temporary.c_str());
        temporary.clear();
    }
}
