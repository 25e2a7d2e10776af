// Kettrin's command line, read before Qt starts; the program itself, run
// from an installed tree without a display, is checked by the install test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kettrin/CommandLine.h"

namespace {

KettrinCommand read(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "Kettrin");
    return readCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace

TEST(KettrinCommandLine, ActionsAndTheRecordingName)
{
    using Action = KettrinCommand::Action;
    struct Case {
        std::vector<const char*> arguments;
        Action action;
        std::string recordingName;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {{}, Action::OpenDialog, "", ""},
        {{"side1.wav"}, Action::OpenDialog, "side1.wav", ""},
        {{"/tapes/a b.WAV"}, Action::OpenDialog, "/tapes/a b.WAV", ""},  // as given, unchecked
        {{"-"}, Action::OpenDialog, "-", ""},                              // a name, as with most tools
        {{"--", "-x.wav"}, Action::OpenDialog, "-x.wav", ""},
        {{"--", "--help"}, Action::OpenDialog, "--help", ""},
        {{"--help"}, Action::PrintHelp, "", ""},
        {{"side1.wav", "--help"}, Action::PrintHelp, "", ""},
        {{"--version"}, Action::PrintVersion, "", ""},
        {{"--version", "--help"}, Action::PrintVersion, "", ""},  // the first one answers
        {{"-x"}, Action::Refuse, "", "Invalid option -x\n"},
        // The batch mode reads the rest by its own rules (BatchRunTest runs it).
        {{"--batch", "a.wav", "b.wav"}, Action::RunBatch, "", ""},
        {{"a.wav", "--batch"}, Action::RunBatch, "", ""},
        {{"--batch"}, Action::Refuse, "",
         "Kettrin: no recording named; usage: Kettrin --batch [--merge OUT.tvx] [--json] "
         "[--basic-load-count N] [--replace] RECORDING...\n"},
        {{"--", "--batch"}, Action::OpenDialog, "--batch", ""},
        {{"--help=all"}, Action::Refuse, "", "Invalid option --help=all\n"},
        {{"a.wav", "b.wav"}, Action::Refuse, "", "Unexpected argument b.wav: the dialog opens one recording\n"},
        {{"--", "a.wav", "--"}, Action::Refuse, "", "Unexpected argument --: the dialog opens one recording\n"},
    };
    for (const Case& c : cases) {
        const KettrinCommand command = read(c.arguments);
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : std::string(c.arguments[0]) + " ...");
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.recordingName, c.recordingName);
        EXPECT_EQ(command.refusal, c.refusal);
        if (c.action == Action::RunBatch) {
            EXPECT_EQ(command.batch.recordings.size(), c.arguments.size() - 1);
        }
    }
}

TEST(KettrinCommandLine, HelpAndVersionTexts)
{
    const std::string help = kettrinHelpText();
    EXPECT_TRUE(help.starts_with("Usage: Kettrin [QT-OPTION...] [--] [RECORDING.wav]\n")) << help;
    for (const char* option : {"--help", "--version", "--  "})
        EXPECT_NE(help.find(std::string("\n  ") + option), std::string::npos) << option;
    EXPECT_TRUE(help.ends_with("\n"));
    // One version, the project's: the one the version texts and Qt know.
    EXPECT_EQ(kettrinVersionText(), "Kettrin (Tavro tape toolkit) " TAVRO_VERSION "\n");
}

// Qt's own options are kept, with their values, for Qt alone; the recording
// is never taken for one of them, nor one of them for the recording.
TEST(KettrinCommandLine, QtsOwnOptionsArePassedOn)
{
    using Action = KettrinCommand::Action;
    using Words = std::vector<std::string>;
    struct Case {
        std::vector<const char*> arguments;
        Action action;
        std::string recordingName;
        Words qtArguments;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {{"-platform", "offscreen", "side1.wav"}, Action::OpenDialog, "side1.wav", {"-platform", "offscreen"}, ""},
        {{"side1.wav", "--display", ":1"}, Action::OpenDialog, "side1.wav", {"--display", ":1"}, ""},
        {{"-style=fusion", "-reverse", "-qwindowtitle", "a b", "-stylesheet", "x.qss"},
         Action::OpenDialog,
         "",
         {"-style=fusion", "-reverse", "-qwindowtitle", "a b", "-stylesheet", "x.qss"},
         ""},
        {{"-geometry", "-0+0", "-session", "s1"}, Action::OpenDialog, "", {"-geometry", "-0+0", "-session", "s1"}, ""},
        {{"--", "-platform"}, Action::OpenDialog, "-platform", {}, ""},
        {{"-platform"}, Action::Refuse, "", {}, "Option -platform needs a value\n"},
        {{"-platform=offscreen"}, Action::Refuse, "", {}, "Invalid option -platform=offscreen\n"},
        {{"-reverse=1"}, Action::Refuse, "", {}, "Invalid option -reverse=1\n"},
        {{"-plat", "x"}, Action::Refuse, "", {}, "Invalid option -plat\n"},
    };
    for (const Case& c : cases) {
        const KettrinCommand command = read(c.arguments);
        SCOPED_TRACE(std::string(c.arguments[0]) + " ...");
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.recordingName, c.recordingName);
        EXPECT_EQ(command.qtArguments, c.qtArguments);
        EXPECT_EQ(command.refusal, c.refusal);
    }
}

// Whether Qt would find somewhere to show the dialog: an X server or a
// Wayland compositor named, or a platform that needs neither.
TEST(KettrinCommandLine, TheDialogFindsADisplay)
{
    struct Case {
        std::vector<const char*> arguments;
        DisplayEnvironment environment;
        bool found;
    };
    const std::vector<Case> cases = {
        {{}, {"", "", ""}, false},
        {{}, {":0", "", ""}, true},
        {{}, {"", "wayland-0", ""}, true},
        {{}, {"", "", "offscreen"}, true},  // as the tests run
        {{}, {"", "", "vnc:size=800x600"}, true},
        {{}, {"", "", "xcb"}, false},
        {{}, {"", "", "wayland;xcb"}, false},
        {{}, {"", "", "wayland;offscreen"}, true},
        {{"-platform", "offscreen"}, {"", "", ""}, true},
        {{"--platform", "linuxfb"}, {"", "", ""}, true},
        {{"-platform", "xcb"}, {"", "", "offscreen"}, false},  // the option before the variable
        {{"-platform", "xcb"}, {":0", "", ""}, true},
        {{"-display", ":1"}, {"", "", ""}, true},  // the X server named on the command line
        {{"-display", ":1", "-platform", "wayland"}, {"", "", ""}, false},
    };
    for (const Case& c : cases) {
        const KettrinCommand command = read(c.arguments);
        SCOPED_TRACE(c.environment.display + "|" + c.environment.waylandDisplay + "|" + c.environment.qtPlatform +
                     (c.arguments.empty() ? "" : std::string("|") + c.arguments[1]));
        EXPECT_EQ(dialogFindsDisplay(command, c.environment), c.found);
    }
}
