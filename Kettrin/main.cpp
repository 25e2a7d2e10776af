#include "Kettrin/Kettrin.h"

int main(int argc, char** argv)
{
    // The application object registers itself when it is built, and the
    // framework's entry finds it there; naming it links it into the program.
    static_cast<void>(theApp);
    return AfxWinMain(argc, argv);
}
