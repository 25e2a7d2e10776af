#pragma once

// Files for tests: a scratch folder that is also the current folder while it
// lives (the load-file reader writes its screen pictures there), and whole
// files written and read in one call.

#include <filesystem>
#include <string>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
    std::filesystem::path previous;
};

void writeFile(const std::filesystem::path& name, const std::string& bytes);
void writeFile(const std::filesystem::path& name, const std::vector<unsigned char>& bytes);
std::string readFile(const std::filesystem::path& name);
std::vector<unsigned char> readBytes(const std::filesystem::path& name);
