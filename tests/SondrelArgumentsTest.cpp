// Sondrel's arguments read in the process itself, where a test decides what
// lies in memory behind each argument.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Sondrel/CommandLine.h"
#include "tests/support/LoadFileText.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

// A lone minus is skipped. Read as an option, it would have its value in the
// rest of its argument, of which there is none: a reader that looks there
// looks past the argument's end. Each argument here has zeros behind its
// end, so such a reading finds an empty value and takes the next argument
// for it (-wsong), and the recording gets the input's name.
TEST(SondrelArguments, ALoneMinusIsSkipped)
{
    ScratchFolder folder;
    LoadFileText::Markup load;
    load.checkSum = 0x5A;
    writeFile("in.tvx", LoadFileText::tavroFile({LoadFileText::markupLoad(load)}));

    std::vector<std::vector<char>> arguments;
    for (const char* text : {"Sondrel", "-", "-wsong", "-v0", "in.tvx"}) {
        arguments.emplace_back(text, text + std::strlen(text));
        arguments.back().resize(arguments.back().size() + 8, '\0');
    }
    std::vector<char*> argv;
    for (std::vector<char>& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    EXPECT_EQ(runSondrel(static_cast<int>(arguments.size()), argv.data()), 0);
    EXPECT_TRUE(fs::exists("song.wav"));
    EXPECT_FALSE(fs::exists("in.wav"));
}
