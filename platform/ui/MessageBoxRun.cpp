#include "platform/ui/MessageBoxRun.h"

#include <xcb/xcb.h>

#include <vector>

#include <QAbstractNativeEventFilter>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include "platform/ui/CWinApp.h"

namespace {
constexpr int longestWaitForFocus = 1000;  // ms

bool hasKeyboard(const QWidget& box) { return box.windowHandle() != nullptr && box.windowHandle()->isActive(); }

// While a box on an X display waits for the focus, the keys the server
// sends to the window that still has it: Qt would hand them to that window,
// which the box blocks, and so drop them. They are held and, once the box
// has the focus, sent again to the box, where Qt's own key handling takes
// them as if they had come there first.
class HeldKeys : public QAbstractNativeEventFilter {
public:
    explicit HeldKeys(const QWidget& box) : box(box)
    {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
                connection = x11->connection();
        if (connection != nullptr)
            qGuiApp->installNativeEventFilter(this);
    }
    ~HeldKeys() override
    {
        if (connection == nullptr)
            return;
        qGuiApp->removeNativeEventFilter(this);
        const auto window = static_cast<xcb_window_t>(box.winId());
        for (xcb_key_press_event_t& key : held) {
            key.event = window;
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&key));
        }
        xcb_flush(connection);
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || hasKeyboard(box))
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const int kind = event->response_type & ~0x80;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        held.push_back(*reinterpret_cast<xcb_key_press_event_t*>(event));
        return true;
    }

private:
    const QWidget& box;
    xcb_connection_t* connection = nullptr;
    std::vector<xcb_key_press_event_t> held;
};
}  // namespace

QWidget* messageBoxOwner()
{
    if (AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != nullptr)
        return AfxGetApp()->m_pMainWnd->widget();
    return nullptr;
}

int runMessageBox(QMessageBox& box)
{
    box.show();
    box.activateWindow();
    if (!hasKeyboard(box)) {
        const HeldKeys keys(box);
        QEventLoop focusing;
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &focusing, [&] {
            if (hasKeyboard(box))
                focusing.quit();
        });
        QObject::connect(&box, &QDialog::finished, &focusing, &QEventLoop::quit);
        QTimer::singleShot(longestWaitForFocus, &focusing, &QEventLoop::quit);
        focusing.exec();
        if (!box.isVisible())
            return box.result();  // answered already
    }
    return box.exec();
}
