#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/CWinApp.h"

// One QApplication for every test, started as the programs start it, on the
// offscreen platform unless the environment names another. Death tests start
// the program anew, since Qt keeps threads of its own (a window system's
// connection among them) that a forked child would lack.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto application = AfxStartQt(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
