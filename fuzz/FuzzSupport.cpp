/*
 * Makes each fatal stop throw FatalStop, and writes each fuzz input into one scratch folder per
 * process, named by its process id. writeInputFile enters that folder on its first call only, then
 * rewrites the named file there with the input's bytes.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "fatal/Fatal.h"

namespace {
[[noreturn]] void throwFatal(const std::string& line) { throw FatalStop{line}; }

void enterScratchFolder()
{
    static bool entered = false;
    if (entered)
        return;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tavro-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    entered = true;
}
}  // namespace

void throwOnFatalStop() { setFatalNotifier(throwFatal); }

std::string writeInputFile(const uint8_t* data, size_t size, const char* name)
{
    enterScratchFolder();
    FILE* file = std::fopen(name, "wb");
    if (file == nullptr)
        std::abort();
    // An empty input still leaves an empty file, since "wb" truncates.
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    return name;
}
