#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/CWinApp.h"

// One QApplication for every test, started as the programs start it, on the
// offscreen platform unless the environment names another.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto application = AfxStartQt(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
