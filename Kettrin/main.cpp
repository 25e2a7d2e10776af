#include "platform/ui/CWinApp.h"

// The application object (Kettrin.cpp) registers itself when it is built;
// the framework's entry finds it there.
int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
