// A fault inside a Start ends the Start with its line, whatever kind of
// fault it is, and puts the program's own notifier back.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "Kettrin/ConversionRun.h"
#include "fatal/Fatal.h"

namespace {
void programsNotifier(const std::string&) {}
}  // namespace

TEST(StartFault, EveryFaultEndsTheStartWithOneLine)
{
    const struct {
        const char* name;
        void (*work)();
        std::string line;
    } cases[] = {
        {"none", [] {}, ""},
        {"fatal stop", [] { fatalStop("Bad thing\n"); }, "Bad thing\n"},
        {"library exception", [] { throw std::runtime_error("boom"); }, "Unexpected error: boom\n"},
        {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory\n"},
        {"anything else", [] { throw 42; }, "Unexpected error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FatalNotifier before = setFatalNotifier(programsNotifier);
        testing::internal::CaptureStderr();
        const std::string line = faultEndingTheStart(c.work);
        // Once on the standard error stream: fatalStop's own, or the
        // catch-all's for the others.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(setFatalNotifier(before), programsNotifier);
    }
}
