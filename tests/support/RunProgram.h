#pragma once

// Runs a program as a child process in the current folder and collects what
// it wrote on each stream and its exit status. With `merged`, both streams go
// to one file, as when both reach one terminal, so their order shows.

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <cstdio>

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
