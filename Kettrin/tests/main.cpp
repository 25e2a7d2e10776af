#include <gtest/gtest.h>

#include <cstdio>

#include <QApplication>

#include "Kettrin/Kettrin.h"
#include "Kettrin/Resources.h"
#include "Kettrin/UserMessage.h"
#include "Kettrin/tests/KettrinTestSupport.h"
#include "platform/ui/CWinApp.h"

namespace {

// The offscreen platform says so whenever a window is raised; the other
// messages go on as Qt writes them.
void quietOffscreenMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

// One QApplication for every test, started as the program starts it, on the
// offscreen platform unless the environment names another, with the
// program's resources as the application loads them. Message boxes are
// recorded, never shown, and questions answered Yes, unless a test asks
// for a real box. Death tests start the program anew, since Qt keeps
// threads of its own.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietOffscreenMessages);
    const auto application = AfxStartQt(argc, argv);
    loadResources(theApp);
    setMessageBoxFunction(recordMessage);
    setQuestionFunction(answerQuestion);
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
