/*
 * Turns a batch command line into BatchOptions: asksForBatch only spots the mode,
 * parseBatchOptions sorts every word into recordings or options, and wrong builds the one refusal
 * line that stops parsing at the first problem.
 */
#include "Kettrin/BatchOptions.h"

#include <climits>
#include <cstring>

namespace {

const char usage[] = "usage: Kettrin --batch [--json] [--basic-load-count N] [--replace] RECORDING...";
const char countOption[] = "--basic-load-count";

// Fills wrongUse with the line, usage and line end included, and returns false so that callers can
// return its result directly.
bool wrong(std::string& wrongUse, const std::string& what)
{
    wrongUse = "Kettrin: " + what + "; " + usage + "\n";
    return false;
}

// A whole number of 0 or more in decimal digits, within the range of int.
bool countOf(const std::string& text, int& count)
{
    // Ten characters is the most a value within int can need, so the long long cannot overflow;
    // leading zeros count toward the limit, so "00000000005" is refused, and "2147483648" passes
    // here but fails the INT_MAX check.
    if (text.empty() || text.size() > 10)
        return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > INT_MAX)
        return false;
    count = static_cast<int>(value);
    return true;
}

}  // namespace

bool asksForBatch(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        // A "--" before any "--batch" makes a later "--batch" a recording's name, so the dialog
        // path is taken instead.
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--batch") == 0)
            return true;
    }
    return false;
}

bool parseBatchOptions(int argc, const char* const* argv, BatchOptions& options,
                       std::string& wrongUse)
{
    options = BatchOptions();
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // A word shorter than two characters, such as "-", or one not starting with a dash is a
        // recording, and so is every word after "--".
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            options.recordings.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--batch") {
            // the mode itself
        } else if (word == "--replace") {
            options.replace = true;
        } else if (word == "--json") {
            options.json = true;
        } else if (word == countOption || word.rfind(std::string(countOption) + "=", 0) == 0) {
            std::string value;
            if (word == countOption) {
                if (i + 1 == argc)
                    return wrong(wrongUse, std::string(countOption) + " needs a number");
                // The next word is taken as the value whatever it looks like, so
                // "--basic-load-count -1" fails in countOf rather than as an unknown option.
                value = argv[++i];
            } else {
                value = word.substr(std::strlen(countOption) + 1);
            }
            if (!countOf(value, options.basicLoadCount))
                return wrong(wrongUse, std::string(countOption) +
                                           " takes a whole number of 0 or more, not '" + value +
                                           "'");
        } else {
            return wrong(wrongUse, "unknown option '" + word + "'");
        }
    }
    if (options.recordings.empty())
        return wrong(wrongUse, "no recording named");
    return true;
}
