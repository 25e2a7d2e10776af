#include <cstdio>

#include "Kettrin/BatchRun.h"
#include "Kettrin/CommandLine.h"
#include "Kettrin/Kettrin.h"
#include "platform/ui/CWinApp.h"

// The command line is read before Qt starts: the batch mode, help, version
// and a refused command line need no display. The application object
// (Kettrin.cpp) registers itself when it is built; the framework's entry
// finds it there.
int main(int argc, char** argv)
{
    const KettrinCommand command = readCommandLine(argc, argv);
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
    theApp.setRecordingName(command.recordingName);
    // Qt sees the program's name alone: the arguments are read, and a
    // recording's name is not to be taken for one of Qt's own options.
    return AfxWinMain(1, argv);
}
