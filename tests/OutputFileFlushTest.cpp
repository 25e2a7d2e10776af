// An output reaches the disk before it takes its name: the file is flushed
// whole, then renamed, then its folder is flushed; a flush that fails keeps
// the earlier file. The flush call is watched through its test seam.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "loadfile/DescriptorBuffer.h"
#include "loadfile/OutputFile.h"
#include "tests/support/FolderEntries.h"
#include "tests/support/TestFiles.h"

namespace {

struct Flush {
    bool folder;        // the descriptor is a folder's
    long long size;     // the bytes its file holds
    std::string named;  // what out.txt held at the flush
};

std::vector<Flush> flushes;
int flushFault = 0;          // errno for a failing flush, 0 for none
bool onlyFoldersFail = false;

int watchedFlush(int descriptor)
{
    struct stat status {};
    ::fstat(descriptor, &status);
    const bool folder = S_ISDIR(status.st_mode);
    flushes.push_back({folder, static_cast<long long>(status.st_size), readFile("out.txt")});
    if (flushFault != 0 && (folder || !onlyFoldersFail)) {
        errno = flushFault;
        return -1;
    }
    return 0;
}

// Puts the watched flush in place for one test.
class WatchedFlush {
public:
    WatchedFlush()
    {
        flushes.clear();
        flushFault = 0;
        onlyFoldersFail = false;
        DescriptorBuffer::diskSync = watchedFlush;
    }
    ~WatchedFlush() { DescriptorBuffer::diskSync = saved; }
    WatchedFlush(const WatchedFlush&) = delete;
    WatchedFlush& operator=(const WatchedFlush&) = delete;

private:
    int (*saved)(int) = DescriptorBuffer::diskSync;
};

}  // namespace

TEST(OutputFileFlush, TheWholeFileIsOnTheDiskBeforeItTakesTheName)
{
    ScratchFolder folder;
    WatchedFlush watch;
    writeFile("out.txt", std::string("keep\n"));
    OutputFile file;
    ASSERT_TRUE(file.open("out.txt"));
    file.out() << "new text\n";
    ASSERT_TRUE(file.commit());
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_FALSE(flushes[0].folder);
    EXPECT_EQ(flushes[0].size, 9);
    EXPECT_EQ(flushes[0].named, "keep\n");
    // The rename is an entry of the folder, flushed after it.
    EXPECT_TRUE(flushes[1].folder);
    EXPECT_EQ(flushes[1].named, "new text\n");
}

// A file system that cannot flush at all is no reason to refuse the file; a
// flush that fails is, and the earlier file stays. The folder's flush is
// best effort: the file is in place whatever it says.
TEST(OutputFileFlush, AFailedFlushIsNoSuccess)
{
    const struct {
        int fault;
        bool onlyFolders;
        bool commits;
    } cases[] = {
        {EIO, false, false},   {ENOSPC, false, false}, {EINVAL, false, true},
        {ENOTSUP, false, true}, {EIO, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fault) + (c.onlyFolders ? " on the folder" : ""));
        ScratchFolder folder;
        WatchedFlush watch;
        flushFault = c.fault;
        onlyFoldersFail = c.onlyFolders;
        writeFile("out.txt", std::string("keep\n"));
        OutputFile file;
        ASSERT_TRUE(file.open("out.txt"));
        file.out() << "new text\n";
        EXPECT_EQ(file.commit(), c.commits);
        EXPECT_EQ(readFile("out.txt"), c.commits ? "new text\n" : "keep\n");
        EXPECT_EQ(file.error(), c.commits ? 0 : c.fault);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"out.txt"});
    }
}
