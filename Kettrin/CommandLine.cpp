/*
 * Sorts Kettrin's arguments before Qt starts. readCommandLine hands the whole line to the batch
 * parser when asksForBatch sees "--batch"; otherwise it walks the line for help, version, Qt's own
 * options and at most one recording name, and refuses anything else through answer and refuse. The
 * Qt options it keeps then let dialogFindsDisplay judge, together with the variables that
 * displayEnvironment reads, whether the dialog has somewhere to show. noDisplayLine and the help
 * and version texts are the lines printed for the cases that end early.
 */
#include "Kettrin/CommandLine.h"

#include <cstdlib>
#include <cstring>

#include "Kettrin/Resources.h"

namespace {

// A command with every field at its default except the action; help and version need nothing more.
KettrinCommand answer(KettrinCommand::Action action)
{
    KettrinCommand command;
    command.action = action;
    return command;
}

KettrinCommand refuse(const std::string& line)
{
    // The refusal gets its line end here, because the batch parser's lines already carry one.
    KettrinCommand command = answer(KettrinCommand::Action::Refuse);
    command.refusal = line + "\n";
    return command;
}

// Qt's own options, by their name after the dash, and whether the next word
// is their value. "-style" and "-stylesheet" also take "=VALUE".
struct QtOption {
    const char* name;
    bool takesValue;
};
// Searched in order by qtOptionOf; takesValue decides whether readCommandLine takes the following
// word as the value.
constexpr QtOption qtOptions[] = {
    {"platform", true},        {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},          {"qwindowgeometry", true},    {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},            {"display", true},
    {"geometry", true},        {"style", true},              {"stylesheet", true},
    {"reverse", false},        {"widgetcount", false},
};

// The option of the argument ("-platform", "--platform", "-style=fusion"),
// or null when it is none of Qt's.
const QtOption* qtOptionOf(const std::string& argument)
{
    // Only called for words that begin with a dash and have a second character; a leading "--"
    // strips two characters and "-" strips one, so "---style" keeps a dash and matches nothing.
    std::string name = argument.substr(argument.rfind("--", 0) == 0 ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool withValue = equals != std::string::npos;
    // An "=VALUE" is allowed only for style and stylesheet: "-style=fusion" matches, while
    // "-platform=xcb" gives null and is refused as an invalid option.
    if (withValue)
        name.erase(equals);
    for (const QtOption& option : qtOptions)
        if (name == option.name &&
            (!withValue || name == "style" || name == "stylesheet"))
            return &option;
    return nullptr;
}

}  // namespace

const char noDisplayLine[] =
    "no display: Kettrin's dialog needs one; for a run without one, use Kettrin --batch\n";

KettrinCommand readCommandLine(int argc, const char* const* argv)
{
    KettrinCommand command;
    // The batch check comes first, so a "--help" next to "--batch" goes to the batch parser, where
    // it is an unknown option.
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
        // A lone "-" is not an option and becomes the recording name.
        if (!optionsEnded && argument[0] == '-' && argument[1] != '\0') {
            if (std::strcmp(argument, "--") == 0) {
                optionsEnded = true;
            } else if (std::strcmp(argument, "--help") == 0) {
                return answer(KettrinCommand::Action::PrintHelp);
            } else if (std::strcmp(argument, "--version") == 0) {
                return answer(KettrinCommand::Action::PrintVersion);
            } else if (const QtOption* option = qtOptionOf(argument)) {
                command.qtArguments.push_back(argument);
                // A value written after "=" needs no next word; otherwise the next word is taken
                // whatever it is, so in "-platform --help" the "--help" becomes the platform.
                if (option->takesValue && std::strchr(argument, '=') == nullptr) {
                    if (i + 1 == argc)
                        return refuse(std::string("Option ") + argument + " needs a value");
                    command.qtArguments.push_back(argv[++i]);
                }
            } else {
                return refuse(std::string("Invalid option ") + argument);
            }
        } else if (named) {
            // A second name is refused, whether it comes before or after "--".
            return refuse(std::string("Unexpected argument ") + argument + ": the dialog opens one recording");
        } else {
            // Taken as it stands: Start checks it as it checks a typed name.
            command.recordingName = argument;
            named = true;
        }
    }
    // With no arguments this is OpenDialog with an empty name and no Qt options.
    return command;
}

std::string kettrinHelpText()
{
    return "Usage: Kettrin [QT-OPTION...] [--] [RECORDING.wav]\n"
           "       Kettrin --batch [--json] [--basic-load-count N] [--replace] RECORDING...\n"
           "       Kettrin --batch --merge OUT.tvx [--json] [--basic-load-count N] [--replace]\n"
           "               CAPTURE...\n"
           "       Kettrin --help | --version\n"
           "\n"
           "Opens the dialog that decodes a .wav recording of Tavro tapes into a .tvx\n"
           "load file beside it and shows its loads. With a RECORDING the dialog starts\n"
           "with its name in the file field, ready for Start. The dialog needs a display;\n"
           "Qt's own options (-platform NAME, -display HOST:SCREEN, -style NAME, ...)\n"
           "are passed on to Qt.\n"
           "\n"
           "  --batch     decode each RECORDING into its load file beside it, with no\n"
           "              window and no display; prints a line a recording and the\n"
           "              damaged loads\n"
           "  --json      with --batch: one JSON object a recording in place of the lines\n"
           "              (with --merge: one a load, then one for the tape)\n"
           "  --basic-load-count N\n"
           "              with --batch: list the first N loads as BASIC (default 1)\n"
           "  --merge OUT.tvx\n"
           "              with --batch: the recordings are captures of one tape; merge\n"
           "              their loads into the one load file OUT.tvx, a line a load\n"
           "  --replace   with --batch: replace an existing load file\n"
           "  --help      print this help and end\n"
           "  --version   print the program's name and version and end\n"
           "  --          end of the options: a name that begins with - follows\n"
           "\n"
           "Exit status: 0 when the dialog closes, 1 for a command line it refuses, no\n"
           "display, or a fault that ends the program. With --batch: 0 when every\n"
           "recording was decoded and written with no damaged load, 2 when every one was\n"
           "written but some loads are damaged, 1 when any was not. With --merge: 0 when\n"
           "the merged load file has no damaged load, 2 when it has, 1 when it was not\n"
           "written. The manual page Kettrin(1) has more.\n";
}

std::string kettrinVersionText()
{
    return "Kettrin (Tavro tape toolkit) " + programVersion() + "\n";
}

DisplayEnvironment displayEnvironment()
{
    // An unset variable and an empty one both read as the empty string and are treated alike
    // below.
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    return {variable("DISPLAY"), variable("WAYLAND_DISPLAY"), variable("QT_QPA_PLATFORM")};
}

bool dialogFindsDisplay(const KettrinCommand& command, const DisplayEnvironment& environment)
{
    if (!environment.display.empty() || !environment.waylandDisplay.empty())
        return true;
    std::string platforms = environment.qtPlatform;
    bool xServerNamed = false;
    const std::vector<std::string>& qt = command.qtArguments;
    // Only pairs are examined, so each -platform or -display counted has its value after it;
    // readCommandLine always stores one, since the "=" forms of these options are refused.
    for (std::size_t i = 0; i + 1 < qt.size(); ++i) {
        if (qt[i] == "-platform" || qt[i] == "--platform")
            platforms = qt[i + 1];  // the last one counts, as in Qt
        xServerNamed = xServerNamed || qt[i] == "-display" || qt[i] == "--display";
    }
    if (platforms.empty())
        platforms = "xcb";  // Qt's own choice here
    // Each platform of the list, less its ":options"; xcb needs an X server,
    // which only -display names now, and the wayland ones a compositor,
    // which is not there.
    std::size_t begin = 0;
    // Walks the entries split by ';'; begin passes the size only after the last entry, so
    // "wayland;xcb" tries "wayland" and then "xcb", and a trailing ';' adds an empty entry that
    // never counts.
    while (begin <= platforms.size()) {
        std::size_t end = platforms.find(';', begin);
        if (end == std::string::npos)
            end = platforms.size();
        const std::string entry = platforms.substr(begin, end - begin);
        const std::string name = entry.substr(0, entry.find(':'));
        // With no DISPLAY set, "offscreen:fontengine=x" gives "offscreen" and true, "xcb" is true
        // only when -display was given, and "wayland-egl" is false.
        if (name == "xcb" ? xServerNamed : !name.empty() && name.rfind("wayland", 0) != 0)
            return true;
        begin = end + 1;
    }
    return false;
}
