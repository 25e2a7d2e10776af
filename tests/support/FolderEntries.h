#pragma once

// What a folder holds, to show that a run left nothing behind: no partial
// file and no hidden temporary one.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The names in the current folder, hidden ones too, sorted.
inline std::vector<std::string> folderEntries()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
