// Outputs that appear under their names only when complete: which names can
// take one, links written through, and a failure at the very end kept from
// passing for success.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "loadfile/OutputFile.h"
#include "tests/support/DeathText.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FolderEntries.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Writes the text through an OutputFile and commits it.
bool writeWhole(const std::string& name, const std::string& text)
{
    OutputFile file;
    if (!file.open(name))
        return false;
    file.out() << text;
    return file.commit();
}

}  // namespace

// One check says whether an output can be created; open refuses with the
// same reason and leaves nothing behind.
TEST(OutputFile, CreationCheckNamesTheReason)
{
    ScratchFolder folder;
    fs::create_directory("tapes");
    writeFile("tapes/old.tvx", std::string("old\n"));
    fs::create_symlink("old.tvx", "tapes/link.tvx");
    fs::create_symlink("loop.tvx", "loop.tvx");
    fs::create_symlink("tapes", "shelf");
    const struct {
        const char* name;
        int fault;
        bool exists;
    } cases[] = {
        {"new.tvx", 0, false},
        {"tapes/new.tvx", 0, false},
        {"tapes/old.tvx", 0, true},
        {"tapes/link.tvx", 0, true},
        {"shelf/old.tvx", 0, true},
        {"tapes", EISDIR, false},
        {"shelf", EISDIR, false},
        {"tapes/", EISDIR, false},
        {"", ENOENT, false},
        {"missing/new.tvx", ENOENT, false},
        {"tapes/old.tvx/new.tvx", ENOTDIR, false},
        {"loop.tvx", ELOOP, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool exists = !c.exists;
        EXPECT_EQ(OutputFile::creationFault(c.name, exists), c.fault) << reason(c.fault);
        EXPECT_EQ(exists, c.exists);
        OutputFile file;
        EXPECT_EQ(file.open(c.name), c.fault == 0);
        EXPECT_EQ(file.error(), c.fault);
    }
    const std::vector<std::string> untouched = {"loop.tvx", "shelf", "tapes"};
    EXPECT_EQ(folderEntries(), untouched);
    EXPECT_EQ(readFile("tapes/old.tvx"), "old\n");

    // What only a user whom permissions bind meets: a folder that takes no
    // new file refuses even a writable file in it, which could only be
    // replaced through a hidden file beside it.
    if (geteuid() != 0) {
        fs::permissions("tapes", fs::perms::owner_read | fs::perms::owner_exec);
        bool exists = false;
        EXPECT_EQ(OutputFile::creationFault("tapes/old.tvx", exists), EACCES);
        EXPECT_FALSE(writeWhole("tapes/old.tvx", "new\n"));
        fs::permissions("tapes", fs::perms::owner_all);
        EXPECT_EQ(readFile("tapes/old.tvx"), "old\n");
    }
}

// A name that is a symbolic link (to a link, relative or absolute, or to a
// file yet to be made) is written through: the file it points to is
// replaced, its hidden file beside that file, and the link stays.
TEST(OutputFile, SymbolicLinksAreWrittenThrough)
{
    ScratchFolder folder;
    fs::create_directory("real");
    const struct {
        const char* link;
        std::string pointsTo;
        const char* target;
        bool targetExists;
    } cases[] = {
        {"relative.tvx", "real/a.tvx", "real/a.tvx", true},
        {"absolute.tvx", (folder.path() / "real/b.tvx").string(), "real/b.tvx", true},
        {"twice.tvx", "relative.tvx", "real/a.tvx", true},
        {"real/inside.tvx", "c.tvx", "real/c.tvx", true},
        {"dangling.tvx", "real/d.tvx", "real/d.tvx", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        if (c.targetExists && !fs::exists(c.target))
            writeFile(c.target, std::string("old\n"));
        fs::create_symlink(c.pointsTo, c.link);
        OutputFile file;
        ASSERT_TRUE(file.open(c.link));
        EXPECT_TRUE(fs::equivalent(fs::path(file.temporaryName()).parent_path(), "real"))
            << file.temporaryName();
        file.out() << "new " << c.link << "\n";
        ASSERT_TRUE(file.commit());
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.pointsTo);
        EXPECT_EQ(readFile(c.target), std::string("new ") + c.link + "\n");
    }
    for (const auto& entry : fs::directory_iterator("real"))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// Bytes that reach the file only as it is finished (they fit the stream's
// buffer) and cannot be written then (a file-size limit, as a full disk):
// commit fails with the reason, and the earlier file stays byte for byte.
TEST(OutputFile, AFailureAtTheEndIsNoSuccess)
{
    ScratchFolder folder;
    writeFile("out.txt", std::string("keep\n"));
    OutputFile file;
    ASSERT_TRUE(file.open("out.txt"));
    file.out() << std::string(100, 'x');
    {
        FileSizeLimit limit(10);
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(file.error(), EFBIG);
    EXPECT_EQ(readFile("out.txt"), "keep\n");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"out.txt"});

    // The same object writes the next file whole.
    ASSERT_TRUE(file.open("out.txt"));
    file.out() << "new\n";
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(file.error(), 0);
    EXPECT_EQ(readFile("out.txt"), "new\n");
}
