/*
 * Catches every exception type the handler throws and ends through fatalStop.
 */
#include "platform/ui/HandlerGuard.h"

#include "fatal/Fatal.h"

void runHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        fatalStop(unexpectedFaultLine());
    }
}
