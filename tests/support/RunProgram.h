#pragma once

// Runs a program as a child process in the current folder and collects what
// it wrote on each stream and its exit status. With `merged`, both streams go
// to one file, as when both reach one terminal, so their order shows.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

extern char** environ;

struct ProgramRun {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;  // standard output (both streams when merged)
    std::string err;  // standard error (empty when merged)
};

inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             bool merged = false)
{
    const std::string outName = ".run-stdout";
    const std::string errName = ".run-stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (merged)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, errName.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    ProgramRun run;
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readFile(outName);
    if (!merged)
        run.err = readFile(errName);
    std::remove(outName.c_str());
    std::remove(errName.c_str());
    return run;
}

// The full name of the program as the path finds it (an empty folder in the
// path is the current one), or an empty text when no folder holds it.
inline std::string programOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "";
    for (std::size_t begin = 0; path != nullptr && begin <= folders.size();) {
        std::size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return "";
}
