#include "Kettrin/BatchRun.h"
#include "platform/ui/CWinApp.h"

// The application object (Kettrin.cpp) registers itself when it is built;
// the framework's entry finds it there. The batch mode starts no part of
// the framework: it needs no display.
int main(int argc, char** argv)
{
    if (asksForBatch(argc, argv))
        return batchMain(argc, argv);
    return AfxWinMain(argc, argv);
}
