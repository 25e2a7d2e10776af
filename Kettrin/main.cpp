#include <cstdio>
#include <vector>

#include "Kettrin/BatchRun.h"
#include "Kettrin/CommandLine.h"
#include "Kettrin/Kettrin.h"
#include "platform/ui/CWinApp.h"

// The command line is read before Qt starts: the batch mode, help, version,
// a refused command line and a dialog with no display to show on need no
// display. The application object (Kettrin.cpp) registers itself when it is
// built; the framework's entry finds it there.
int main(int argc, char** argv)
{
    KettrinCommand command = readCommandLine(argc, argv);
    switch (command.action) {
    case KettrinCommand::Action::RunBatch:
        return runBatch(command.batch);
    case KettrinCommand::Action::PrintHelp:
        std::fputs(kettrinHelpText().c_str(), stdout);
        return 0;
    case KettrinCommand::Action::PrintVersion:
        std::fputs(kettrinVersionText().c_str(), stdout);
        return 0;
    case KettrinCommand::Action::Refuse:
        std::fputs(command.refusal.c_str(), stderr);
        return 1;
    case KettrinCommand::Action::OpenDialog:
        break;
    }
    if (!dialogFindsDisplay(command, displayEnvironment())) {
        std::fputs(noDisplayLine, stderr);
        return 1;
    }
    theApp.setRecordingName(command.recordingName);
    // Qt sees the program's name and its own options alone: a recording's
    // name is not to be taken for one of them.
    std::vector<char*> qtArgv = {argv[0]};
    for (std::string& argument : command.qtArguments)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    return AfxWinMain(static_cast<int>(qtArgv.size()) - 1, qtArgv.data());
}
