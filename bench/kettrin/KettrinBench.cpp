// A Start in the desktop program against the same work without the dialog,
// on 67-minute recordings (100 loads of 8000 bytes) at 22050 Hz 8-bit
// stereo and 44100 Hz 16-bit stereo.
//
//   bare     decode the recording and write its load file, hooks unbound
//   start    click Start in the main dialog until its handler returns
//   answers  the same until the dialog takes input again: the events the
//            run left behind handled and the display caught up (a one-pixel
//            grab of the window is a round trip to the display server)
//   select   choosing the last load in the tree after the run, until its
//            8000 bytes are listed as 500 hex lines
//   click    the user's first click into the hex view after a run (its
//            50,000 lines), until the caret is placed and painted
//
// `tavro_kettrin_bench 44100` runs one format alone. Each figure is the
// best of seven runs, since a shared machine's timings vary from run to
// run; the ratio is answers / bare. The dialog runs on an X display of its
// own (Xvfb) when one can be started, else on Qt's offscreen platform; the
// first line says which. The recordings (about 700 MB at 44100 Hz 16-bit
// stereo) live in a temporary folder that goes when the program ends.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "Kettrin/Kettrin.h"
#include "Kettrin/KettrinDlg.h"
#include "Kettrin/Resources.h"
#include "Kettrin/StatusBinding.h"
#include "Kettrin/UserMessage.h"
#include "bench/BenchFolder.h"
#include "bench/BenchRecording.h"

extern char** environ;

namespace {

constexpr int runs = 7;
constexpr int loads = 100;
constexpr int loadBytes = 8000;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// An X server of our own, on the first display number from 90 that no
// other server holds; it is ready once its socket is there.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        namespace fs = std::filesystem;
        int number = 90;
        while (number < 200 && (fs::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
                                fs::exists("/tmp/.X11-unix/X" + std::to_string(number))))
            ++number;
        const std::string name = ":" + std::to_string(number);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>(name.c_str()), const_cast<char*>("-screen"),
                        const_cast<char*>("0"), const_cast<char*>("1280x1024x24"), const_cast<char*>("-nolisten"),
                        const_cast<char*>("tcp"), nullptr};
        if (posix_spawnp(&server, "Xvfb", &actions, nullptr, argv, environ) != 0)
            server = 0;
        posix_spawn_file_actions_destroy(&actions);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        for (int wait = 0; server > 0 && wait < 100; ++wait) {
            if (waitpid(server, nullptr, WNOHANG) == server) {
                server = 0;  // it gave up
                break;
            }
            if (fs::exists(socket)) {
                display = name;
                break;
            }
            usleep(100000);
        }
    }

    ~VirtualDisplay()
    {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    std::string display;  // empty when no server could be started

private:
    pid_t server = 0;
};

// The work of a Start without the dialog: the same settings, decoding and
// the load file, with every hook unbound (the next Start binds them again).
double bareRun(const std::string& recording)
{
    StatusBinding::unbindAll();
    auto file = std::make_unique<MarbekFile>();
    const Clock::time_point start = Clock::now();
    file->setFileFormat(2);
    file->setRenderScreens(0);
    file->setMinHalfCycle(0);
    file->setFormatTwoLimit(2);
    file->setVerbosity(0);
    file->setName("");
    file->setBasicLoadCount(1);
    if (file->decode(recording.c_str()) != 0)
        std::exit(1);
    char outputBase[] = "kettrin";
    file->writeOutput(outputBase);
    file->close();
    return secondsSince(start);
}

struct DialogTimes {
    double bare = 1e9;
    double start = 1e9;
    double answers = 1e9;
    double select = 1e9;  // a load chosen in the tree after the run, listed
    double click = 1e9;   // the first click into the hex view
};

// A click of the left button in the middle of the widget, as the window
// system delivers it.
void clickInto(QWidget* widget)
{
    const QPointF inside(widget->width() / 2, widget->height() / 2);
    const QPointF global = widget->mapToGlobal(inside);
    QMouseEvent press(QEvent::MouseButtonPress, inside, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Starts runs of the recording in the main dialog, as a user would, each
// after a run without it, so that both meet the machine in the same state.
DialogTimes dialogRuns(const std::string& recording)
{
    DialogTimes times;
    KettrinDlg dialog;
    QTimer::singleShot(0, [&] {
        QWidget* window = dialog.widget();
        for (int i = 0; i < 100 && !(window->windowHandle() != nullptr && window->windowHandle()->isExposed()); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        qobject_cast<QLineEdit*>(dialog.controlWidget(IDC_FILE_NAME))->setText(QString::fromStdString(recording));
        auto* start = qobject_cast<QPushButton*>(dialog.controlWidget(IDC_START));
        auto* hexDump = qobject_cast<QPlainTextEdit*>(dialog.controlWidget(IDC_HEX_DUMP));
        for (int i = 0; i < runs; ++i) {
            times.bare = std::min(times.bare, bareRun(recording));
            // A user's Start on a fresh folder: no load file to ask about.
            std::filesystem::remove("kettrin.tvx");
            start->setFocus();
            QApplication::processEvents();
            const Clock::time_point clicked = Clock::now();
            start->click();
            times.start = std::min(times.start, secondsSince(clicked));
            QApplication::processEvents();
            QApplication::sendPostedEvents();
            window->screen()->grabWindow(window->winId(), 0, 0, 1, 1);
            times.answers = std::min(times.answers, secondsSince(clicked));

            const Clock::time_point entered = Clock::now();
            clickInto(hexDump->viewport());
            QApplication::processEvents();
            window->screen()->grabWindow(window->winId(), 0, 0, 1, 1);
            times.click = std::min(times.click, secondsSince(entered));
        }
        // The last load and the first by turns, so each choice lists anew.
        auto* tree = qobject_cast<QTreeWidget*>(dialog.controlWidget(IDC_LOAD_TREE));
        QTreeWidgetItem* root = tree->topLevelItem(0);
        for (int i = 0; root != nullptr && i < runs; ++i) {
            tree->setCurrentItem(root->child(0));
            QApplication::processEvents();
            const Clock::time_point chosen = Clock::now();
            tree->setCurrentItem(root->child(root->childCount() - 1));
            QApplication::processEvents();
            times.select = std::min(times.select, secondsSince(chosen));
        }
        dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    return times;
}

void printLine(const std::string& error) { std::fprintf(stderr, "%s", error.c_str()); }

}  // namespace

int main(int argc, char** argv)
{
    VirtualDisplay xvfb;
    if (!xvfb.display.empty()) {
        setenv("DISPLAY", xvfb.display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::printf("display: Xvfb %s\n", xvfb.display.c_str());
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::printf("display: offscreen (no X server could be started)\n");
    }
    std::fflush(stdout);

    {
        const auto application = AfxStartQt(argc, argv);  // as the program starts Qt
        theApp.Enable3dControlsStatic();
        loadResources(theApp);
        setMessageBoxFunction(printLine);
        std::filesystem::current_path(benchFolder());

        std::printf("%-24s %8s %6s %8s %8s %8s %6s %9s %8s\n", "recording", "minutes", "loads", "bare s", "start s",
                    "answer s", "ratio", "select s", "click s");
        struct Format {
            int rate, bits, channels;
        };
        for (const Format f : {Format{22050, 8, 2}, Format{44100, 16, 2}}) {
            if (argc > 1 && std::atoi(argv[1]) != f.rate)
                continue;
            const std::string name = "kettrin.wav";
            writeBenchRecording(name, loads, loadBytes, f.rate, f.bits, f.channels);
            const double minutes = (static_cast<double>(std::filesystem::file_size(name)) - 44) /
                                   (f.rate * f.bits / 8 * f.channels) / 60;
            const DialogTimes dialog = dialogRuns(name);
            const double bare = dialog.bare;
            char label[64];
            std::snprintf(label, sizeof label, "%d Hz %d-bit stereo", f.rate, f.bits);
            std::printf("%-24s %8.1f %6d %8.3f %8.3f %8.3f %6.2f %9.4f %8.3f\n", label, minutes, loads, bare,
                        dialog.start, dialog.answers, dialog.answers / bare, dialog.select, dialog.click);
            std::fflush(stdout);
            std::filesystem::remove(name);
            std::filesystem::remove("kettrin.tvx");
        }
    }
    return 0;
}
