#include "Sondrel/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fatal/Fatal.h"
#include "loadfile/Error.h"
#include "loadfile/MarbekFile.h"
#include "loadfile/OutputFile.h"
#include "tape/WavFile.h"

namespace {

constexpr int numberValueLength = 19;  // numeric option values
constexpr int nameValueLength = MarbekFile::textSize - 1;

// Both streams may go to one terminal or file: what stdout holds must be out
// before anything is written to the (unbuffered) error stream.
void printOut(const char* text) { std::fputs(text, stdout); }
void printErr(const char* text)
{
    std::fflush(stdout);
    std::fputs(text, stderr);
}

// The usage text that a run without arguments prints, each line on the
// stream it has always gone to.
struct UsageLine {
    bool onError;
    const char* text;
};
constexpr UsageLine usageText[] = {
    {false, "Sondrel v2.0beta\n"},
    {false, "Released December 31, 2005\n"},
    {true, "Usage:\n"},
    {true, "   Sondrel [-b ] ([8], 16) number of bits per sample in .wav file\n"},
    {true, "            [-c ] ([1], 2) number of audio channels\n"},
    {false, "            [-f ] footer length in seconds (e.g. 2.5)\n"},
    {false, "            [-g ] gap length in seconds\n"},
    {false, "            [-h ] header length in seconds\n"},
    {false, "            [-k ] ([22050], 44100) sample rate\n"},
    {false, "            [-v ] verbosity 0-2 where 0 is silent and 2 is the most detailed\n"},
    {false, "                  Default = 1\n"},
    {false, "            [-w (.wav file name)]\n"},
    {true, "            (input .bin filename)\n"},
};

// What --help adds beneath the usage text: the options' meaning, with the
// defaults the program really has (two channels, whatever the usage says).
constexpr const char* optionsText =
    "\n"
    "Writes every load of a load file (.tvx markup or .bin binary) into one .wav\n"
    "recording of the tape signal, named after the input with .wav in place of\n"
    ".bin or .tvx unless -w names it. Options come before the input; each takes\n"
    "a value, in the same argument (-b16) or the next (-b 16).\n"
    "\n"
    "  -b BITS       8 or 16 bits per sample (default 8)\n"
    "  -c CHANNELS   1 or 2 channels (default 2)\n"
    "  -k RATE       22050 or 44100 samples a second (default 22050)\n"
    "  -h SECONDS    leader tone of every HEADER element\n"
    "  -f SECONDS    footer tone of every FOOTER element\n"
    "  -g SECONDS    silence of every GAP element of a .bin file\n"
    "  -s BITMAP     a 160 x 90 one-bit .bmp as the screen of the first load\n"
    "  -v 0|1|2      0 silent, 1 progress (default), 2 also the lengths read\n"
    "  -w NAME       the recording's name, NAME without a final .wav, then .wav\n"
    "  --help        print this help and end\n"
    "  --version     print the program's name and version and end\n"
    "\n"
    "Exit status: 0 when the recording is written, 1 when it is not (the reason\n"
    "is on the standard error stream). The manual page Sondrel(1) has more.\n";

// Without arguments the usage text goes partly to the error stream, as it
// always has; --help asks for it, so all of it goes to the standard output.
void printUsage(bool allOnStandardOutput)
{
    for (const UsageLine& line : usageText) {
        if (line.onError && !allOnStandardOutput)
            printErr(line.text);
        else
            printOut(line.text);
    }
    std::fflush(stdout);
}

void printHelp()
{
    printUsage(true);
    printOut(optionsText);
    std::fflush(stdout);
}

void printVersion()
{
    // The project's version; the banner keeps the program's own texts.
    printOut("Sondrel (Tavro tape toolkit) " TAVRO_VERSION "\n");
    std::fflush(stdout);
}

bool isOptionLetter(char letter)
{
    return letter != '\0' && std::strchr("bcfghksvw", letter) != nullptr;
}

// Option values are whole words: a number followed by anything else ("x1",
// "1x", "abc") is refused rather than read as far as it goes, since a value
// read as 0 would write a recording no reader finds, and report success.
// Leading white space is allowed, as the C conversions allow it.
bool wholeNumber(const char* text, int& number)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    number = static_cast<int>(value);
    return true;
}

bool finiteSeconds(const char* text, double& seconds)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value))
        return false;
    seconds = value;
    return true;
}

// Why a value is refused for the option with this letter.
const char* refusalReason(char letter, const char* value)
{
    int number = 0;
    if (letter == 'v' && wholeNumber(value, number))
        return "not 0, 1 or 2";
    if (letter != 'f' && letter != 'g' && letter != 'h')
        return "not a whole number";
    // A length below 0 would mean "no override" to the reader: a tone or a
    // gap of the file's own length, not the one asked for.
    double seconds = 0;
    if (finiteSeconds(value, seconds) && seconds < 0)
        return "a negative number of seconds";
    return "not a number of seconds";
}

// A length option's value: a finite number of seconds, 0 or more.
bool lengthSeconds(const char* text, double& seconds)
{
    return finiteSeconds(text, seconds) && seconds >= 0;
}

// The output name of an input without -w: a final ".bin", then a final
// ".tvx", is cut (either case) and ".wav" put in its place.
std::string derivedWavName(const std::string& inputName)
{
    std::string name = inputName;
    stripExtension(name.data(), ".bin");
    name.resize(std::strlen(name.c_str()));
    stripExtension(name.data(), ".tvx");
    name.resize(std::strlen(name.c_str()));
    return name + ".wav";
}

}  // namespace

bool getOptionValue(int& argc, char**& argv, char* value, int maxLength)
{
    const char* source = *argv + 2;
    if (*source == '\0') {
        if (argc < 2)
            return false;
        --argc;
        ++argv;
        source = *argv;
    }
    std::strncpy(value, source, static_cast<std::size_t>(maxLength));
    value[maxLength] = '\0';
    return true;
}

int runSondrel(int argc, char** argv)
{
    MarbekFile file;
    int sampleRate = 22050;
    int bitsPerSample = 8;
    int channels = 2;
    int verbosity = 1;
    std::string wavFileName;
    std::string inputName;

    if (argc < 2) {
        printUsage(false);
        return 1;
    }
    // --help and --version stand alone, as the first argument, ahead of the
    // options: whatever follows them is not read.
    if (std::strcmp(argv[1], "--help") == 0) {
        printHelp();
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        printVersion();
        return 0;
    }

    // argc counts the arguments from the one at argv on.
    --argc;
    ++argv;
    for (; argc > 0; --argc, ++argv) {
        const char* argument = *argv;
        if (argument[0] != '-') {
            inputName = argument;
            break;
        }
        const char letter = argument[1];
        if (letter == '\0')
            continue;
        if (!isOptionLetter(letter)) {
            printErr((std::string("Invalid option ") + letter + "\n").c_str());
            return 1;
        }
        const bool isName = letter == 's' || letter == 'w';
        char value[nameValueLength + 1];
        // An empty name is no name: -w "" would fall back to the input's
        // name and -s "" name no picture.
        if (!getOptionValue(argc, argv, value, isName ? nameValueLength : numberValueLength) ||
            (isName && value[0] == '\0')) {
            printErr((std::string("Missing value for option -") + letter + "\n").c_str());
            return 1;
        }
        double seconds = 0;
        bool valid = true;
        switch (letter) {
        case 'b': valid = wholeNumber(value, bitsPerSample); break;
        case 'c': valid = wholeNumber(value, channels); break;
        case 'f':
            if ((valid = lengthSeconds(value, seconds)))
                file.setFooterLengthOverride(seconds);
            break;
        case 'g':
            if ((valid = lengthSeconds(value, seconds)))
                file.setGapLengthOverride(seconds);
            break;
        case 'h':
            if ((valid = lengthSeconds(value, seconds)))
                file.setHeaderLengthOverride(seconds);
            break;
        case 'k': valid = wholeNumber(value, sampleRate); break;
        case 's': file.setBitmapFileName(value); break;
        case 'v': valid = wholeNumber(value, verbosity) && verbosity >= 0 && verbosity <= 2; break;
        case 'w': wavFileName = value; break;
        }
        if (!valid) {
            printErr((std::string("Invalid value ") + value + " for option -" + letter + ": " +
                      refusalReason(letter, value) + "\n")
                         .c_str());
            return 1;
        }
    }

    // Options alone (or an empty name) are no conversion: the usage says
    // what else it takes.
    if (inputName.empty()) {
        printUsage(false);
        return 1;
    }

    // The recording's format too is refused before anything is read or
    // written: the input's screen pictures and an earlier recording of the
    // output's name stay as they were.
    if (const std::string refusal = WavFile::unsupportedFormat(sampleRate, bitsPerSample, channels);
        !refusal.empty()) {
        printErr(refusal.c_str());
        return 1;
    }

    if (verbosity != 0) {
        printOut("Sondrel v2.0beta\n");
        printOut("Released January 31, 2004\n");
        std::fflush(stdout);
    }

    try {
        if (wavFileName.empty())
            wavFileName = derivedWavName(inputName);
        // The recording's file is checked as the writer will create it
        // before anything is read: a run that cannot end in a recording
        // leaves the screen pictures as they were, and says so at once.
        const std::string recordingName = MarbekFile::wavFileName(wavFileName.c_str());
        bool exists = false;
        if (const int fault = OutputFile::creationFault(recordingName, exists)) {
            printErr(refusalLine("Unable to open ", recordingName, fault).c_str());
            return 1;
        }
        file.open(inputName.data(), "r", verbosity);
        file.writeWav(wavFileName.c_str(), sampleRate, bitsPerSample, channels);
        if (verbosity != 0) {
            std::printf("Successfully created .wav file %s!\n", wavFileName.c_str());
            std::fflush(stdout);
        }
    } catch (const Error::endOfFile&) {
        printErr("Unexpected end of input reached\n");
        return 1;
    } catch (const Error::badOutputFileName&) {
        printErr("Invalid output .wav filename\n");
        return 1;
    }
    return 0;
}
