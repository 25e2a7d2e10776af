#include "platform/ui/CWinApp.h"

#include <clocale>
#include <cstdio>

#include <QApplication>
#include <QStyleFactory>

#include "fatal/Fatal.h"

namespace {
CWinApp* application = nullptr;
}  // namespace

CWinApp::CWinApp() { application = this; }

CWinApp::~CWinApp()
{
    if (application == this)
        application = nullptr;
}

bool CWinApp::InitInstance() { return true; }

bool CWinApp::Enable3dControlsStatic()
{
    QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style == nullptr)
        return false;
    QApplication::setStyle(style);
    return true;
}

void CWinApp::SetIconResource(int id, const HICON& icon) { icons[id] = icon; }

HICON CWinApp::LoadIcon(int id) const
{
    const auto found = icons.find(id);
    return found != icons.end() ? found->second : HICON();
}

CWinApp* AfxGetApp() { return application; }

void AfxEnableControlContainer() {}

std::unique_ptr<QApplication> AfxStartQt(int& argc, char** argv)
{
    std::unique_ptr<QApplication> started;
    if (QApplication::instance() == nullptr)
        started = std::make_unique<QApplication>(argc, argv);
    // Qt hands the user's locale to the C library, whose number conversions
    // would then write and read "2,50" under a decimal-comma locale. Every
    // number the programs show, write or read has a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    return started;
}

int AfxWinMain(int argc, char** argv)
{
    if (application == nullptr) {
        std::fputs("No application object\n", stderr);
        return 1;
    }
    // Handlers guard themselves (HandlerGuard); this catches what the start
    // and the end of the program throw outside Qt's event delivery.
    try {
        const std::unique_ptr<QApplication> qtApplication = AfxStartQt(argc, argv);
        if (!application->InitInstance())
            return 0;
        return QApplication::exec();
    } catch (...) {
        fatalStop(unexpectedFaultLine());
    }
}
