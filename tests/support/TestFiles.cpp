#include "tests/support/TestFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A new folder inside `parent`, named `prefix` and a random number.
fs::path newFolder(const fs::path& parent, const std::string& prefix)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = parent / (prefix + std::to_string(random()));
        if (fs::create_directory(candidate))
            return candidate;
    }
    throw std::runtime_error("no scratch folder");
}

// Every scratch folder of a test program lies in one folder of the program's
// own, which the program removes as it ends. A death test's child (a fork,
// or the program started again) ends without running the destructors of
// its scratch folders; it finds the same folder through the environment
// and makes its own in it, so the parent removes them with the rest.
class ScratchRoot {
public:
    ScratchRoot()
    {
        if (const char* inherited = std::getenv(variable)) {
            folder = inherited;
            return;
        }
        folder = newFolder(fs::temp_directory_path(), "tavro-test-");
        owner = getpid();
        setenv(variable, folder.c_str(), 1);
    }

    ~ScratchRoot()
    {
        if (owner != getpid())
            return;  // a forked child, or a folder not made here
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const fs::path& path() const { return folder; }

private:
    static constexpr const char* variable = "TAVRO_TEST_SCRATCH";
    fs::path folder;
    pid_t owner = 0;
};

const fs::path& scratchRoot()
{
    static const ScratchRoot root;
    return root.path();
}

}  // namespace

ScratchFolder::ScratchFolder() : folder(newFolder(scratchRoot(), "")), previous(fs::current_path())
{
    fs::current_path(folder);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    fs::current_path(previous, ignored);
    fs::remove_all(folder, ignored);
}

void writeFile(const fs::path& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const fs::path& name, const std::vector<unsigned char>& bytes)
{
    writeFile(name, std::string(bytes.begin(), bytes.end()));
}

std::string readFile(const fs::path& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> readBytes(const fs::path& name)
{
    std::string bytes = readFile(name);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}
