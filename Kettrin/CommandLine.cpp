#include "Kettrin/CommandLine.h"

#include <cstring>

#include "Kettrin/Resources.h"

namespace {

KettrinCommand answer(KettrinCommand::Action action)
{
    KettrinCommand command;
    command.action = action;
    return command;
}

KettrinCommand refuse(const std::string& line)
{
    KettrinCommand command = answer(KettrinCommand::Action::Refuse);
    command.refusal = line + "\n";
    return command;
}

}  // namespace

KettrinCommand readCommandLine(int argc, const char* const* argv)
{
    KettrinCommand command;
    if (asksForBatch(argc, argv)) {
        // A grammar of its own: options among any number of recordings.
        if (!parseBatchOptions(argc, argv, command.batch, command.refusal))
            command.action = KettrinCommand::Action::Refuse;  // the line ends already
        else
            command.action = KettrinCommand::Action::RunBatch;
        return command;
    }
    bool named = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!optionsEnded && argument[0] == '-' && argument[1] != '\0') {
            if (std::strcmp(argument, "--") == 0) {
                optionsEnded = true;
            } else if (std::strcmp(argument, "--help") == 0) {
                return answer(KettrinCommand::Action::PrintHelp);
            } else if (std::strcmp(argument, "--version") == 0) {
                return answer(KettrinCommand::Action::PrintVersion);
            } else {
                return refuse(std::string("Invalid option ") + argument);
            }
        } else if (named) {
            return refuse(std::string("Unexpected argument ") + argument + ": the dialog opens one recording");
        } else {
            // Taken as it stands: Start checks it as it checks a typed name.
            command.recordingName = argument;
            named = true;
        }
    }
    return command;
}

std::string kettrinHelpText()
{
    return "Usage: Kettrin [--] [RECORDING.wav]\n"
           "       Kettrin --batch [--basic-load-count N] [--replace] RECORDING...\n"
           "       Kettrin --help | --version\n"
           "\n"
           "Opens the dialog that decodes a .wav recording of Tavro tapes into a .tvx\n"
           "load file beside it and shows its loads. With a RECORDING the dialog starts\n"
           "with its name in the file field, ready for Start.\n"
           "\n"
           "  --batch     decode each RECORDING into its load file beside it, with no\n"
           "              window and no display; prints a line a recording and the\n"
           "              damaged loads\n"
           "  --basic-load-count N\n"
           "              with --batch: list the first N loads as BASIC (default 1)\n"
           "  --replace   with --batch: replace an existing load file\n"
           "  --help      print this help and end\n"
           "  --version   print the program's name and version and end\n"
           "  --          end of the options: a name that begins with - follows\n"
           "\n"
           "Exit status: 0 when the dialog closes, 1 for a command line it refuses or a\n"
           "fault that ends the program. With --batch: 0 when every recording was\n"
           "decoded and written with no damaged load, 2 when every one was written but\n"
           "some loads are damaged, 1 when any was not. The manual page Kettrin(1) has\n"
           "more.\n";
}

std::string kettrinVersionText()
{
    return "Kettrin (Tavro tape toolkit) " + programVersion() + "\n";
}
