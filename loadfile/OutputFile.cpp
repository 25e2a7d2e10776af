#include "loadfile/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace {
// A name part of a folder entry holds at most this many bytes.
constexpr std::size_t longestEntryName = 255;
constexpr std::size_t uniqueLength = 6;  // the XXXXXX of ".name.XXXXXX"
// The links a name may pass through, as the system allows for a path.
constexpr int mostLinks = 40;

// The name up to and with its last '/', or "" for a name in the current
// folder.
std::string folderPart(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The folder a file is created in, as the system is asked about it.
std::string folderOf(const std::string& name)
{
    const std::string folder = folderPart(name);
    if (folder.empty())
        return ".";
    return folder.size() == 1 ? folder : folder.substr(0, folder.size() - 1);
}

// The file a name stands for: its last part followed through symbolic links
// (a link to a link included, a relative one read from the link's folder).
// 0, or the reason the links cannot be followed; a name that cannot be read
// as a link ends the walk, and asking for the file tells why.
int followLinks(const std::string& name, std::string& target)
{
    target = name;
    char text[PATH_MAX];
    for (int hops = 0;; ++hops) {
        const ssize_t length = ::readlink(target.c_str(), text, sizeof text);
        if (length < 0)
            return 0;
        if (hops == mostLinks)
            return ELOOP;
        if (static_cast<std::size_t>(length) == sizeof text)
            return ENAMETOOLONG;
        const std::string next(text, static_cast<std::size_t>(length));
        target = next.front() == '/' ? next : folderPart(target) + next;
    }
}

// The permission check of a file about to be written, with the process's
// effective user, as the system checks an open.
bool permitted(const std::string& name, int mode)
{
    return ::faccessat(AT_FDCWD, name.c_str(), mode, AT_EACCESS) == 0;
}

int checkTarget(const std::string& target, bool& exists)
{
    exists = false;
    if (target.empty())
        return ENOENT;
    if (target.back() == '/')
        return EISDIR;
    struct stat status;
    if (::stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return EISDIR;
        if (!permitted(target, W_OK))
            return errno;
        exists = true;
    } else if (errno != ENOENT) {
        return errno;
    }
    // The hidden file is created beside the target, and renamed in its
    // folder: the folder must take a new entry.
    return permitted(folderOf(target), W_OK | X_OK) ? 0 : errno;
}

// Six characters from letters and digits, for a hidden name no other
// writer is likely to pick; creation with O_EXCL makes sure of it.
std::string uniqueTail()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string tail;
    for (std::size_t i = 0; i < uniqueLength; ++i)
        tail += alphabet[pick(random)];
    return tail;
}

// Best effort: the rename is an entry of the folder, which reaches the disk
// with the folder. The file is in place whatever this says (some file
// systems cannot flush a folder at all).
void syncFolderOf(const std::string& name)
{
    const int folder = ::open(folderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    DescriptorBuffer::diskSync(folder);
    ::close(folder);
}
}  // namespace

OutputFile::~OutputFile() { discard(); }

int OutputFile::creationFault(const std::string& name, bool& exists)
{
    exists = false;
    std::string target;
    if (const int fault = followLinks(name, target))
        return fault;
    return checkTarget(target, exists);
}

bool OutputFile::open(const std::string& name)
{
    discard();
    lastError = 0;
    bool exists = false;
    lastError = followLinks(name, target);
    if (lastError == 0)
        lastError = checkTarget(target, exists);
    if (lastError != 0)
        return false;

    // ".name.XXXXXX" beside the final file; a long name is cut so that the
    // entry still fits a folder.
    const std::string folder = folderPart(target);
    std::string entry(1, '.');
    entry += target.substr(folder.size());
    const std::size_t room = longestEntryName - 1 - uniqueLength;
    if (entry.size() > room)
        entry.resize(room);
    // Created by the system with read and write for all less the umask
    // (and a folder's default rules), as a plain open would create the
    // file itself; O_EXCL never takes over another's file.
    for (int tries = 0; tries < 100; ++tries) {
        const std::string candidate = folder + entry + "." + uniqueTail();
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            temporary = candidate;
            buffer.attach(descriptor);
            stream.clear();
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    lastError = errno;
    return false;
}

bool OutputFile::commit()
{
    if (!isOpen()) {
        lastError = EBADF;
        return false;
    }
    int fault = 0;
    if (stream.fail())
        fault = buffer.error() != 0 ? buffer.error() : EIO;
    else if (!buffer.finish())
        fault = buffer.error();
    else if (std::rename(temporary.c_str(), target.c_str()) != 0)
        fault = errno;
    if (fault != 0) {
        lastError = fault;
        discard();
        return false;
    }
    temporary.clear();
    syncFolderOf(target);
    return true;
}

void OutputFile::discard()
{
    buffer.abandon();
    stream.clear();
    if (!temporary.empty()) {
        std::remove(temporary.c_str());
        temporary.clear();
    }
}

int OutputFile::error() const
{
    if (lastError != 0)
        return lastError;
    return buffer.error();
}
