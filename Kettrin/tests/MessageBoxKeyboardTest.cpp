// A message box takes the keyboard as it opens: the Enter a user presses
// once it shows closes it, on any display. On X the key is sent as another
// program would send it, through the server to the window that has the
// input focus, so the test sees where a real key goes; the display needs no
// window manager. On other platforms there is nothing of X to test.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include <QElapsedTimer>

#include "Kettrin/tests/KettrinTestSupport.h"

namespace {

using Reply = std::unique_ptr<void, decltype(&std::free)>;

// A client of its own on the application's display, as a user's keyboard
// is to the application.
class Keyboard {
public:
    explicit Keyboard(const char* display) : connection(xcb_connect(display, nullptr)) {}
    ~Keyboard() { xcb_disconnect(connection); }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool works() const { return xcb_connection_has_error(connection) == 0 && keycodeOf(returnKeysym) != 0; }

    // Presses and releases Enter, delivered by the server to the window
    // that has the input focus when it gets there.
    void pressEnter() const
    {
        const xcb_keycode_t key = keycodeOf(returnKeysym);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const Reply focus(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
        for (const uint8_t type : {uint8_t{XCB_KEY_PRESS}, uint8_t{XCB_KEY_RELEASE}}) {
            xcb_key_press_event_t event{};
            event.response_type = type;
            event.detail = key;
            event.time = XCB_CURRENT_TIME;
            event.root = root;
            event.event = focus ? static_cast<xcb_get_input_focus_reply_t*>(focus.get())->focus : root;
            event.same_screen = 1;
            xcb_send_event(connection, 1, XCB_SEND_EVENT_DEST_ITEM_FOCUS, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&event));
        }
        xcb_flush(connection);
    }

private:
    static constexpr xcb_keysym_t returnKeysym = 0xff0d;

    xcb_keycode_t keycodeOf(xcb_keysym_t wanted) const
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const Reply reply(xcb_get_keyboard_mapping_reply(
                              connection,
                              xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<uint8_t>(count)),
                              nullptr),
                          &std::free);
        if (!reply)
            return 0;
        auto* mapping = static_cast<xcb_get_keyboard_mapping_reply_t*>(reply.get());
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int k = 0; k < count; ++k)
            for (int s = 0; s < mapping->keysyms_per_keycode; ++s)
                if (symbols[k * mapping->keysyms_per_keycode + s] == wanted)
                    return static_cast<xcb_keycode_t>(setup->min_keycode + k);
        return 0;
    }

    xcb_connection_t* connection;
};

}  // namespace

// A Start on a missing recording shows its box; one Enter, pressed as soon
// as the box shows, closes it, every time.
TEST(MessageBoxKeyboard, OneEnterClosesTheBoxOfARefusedStart)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "not an X display";
    const Keyboard keyboard(qgetenv("DISPLAY").constData());
    ASSERT_TRUE(keyboard.works());
    ScratchFolder folder;
    const MessageBoxFunction recorded = setMessageBoxFunction(nullptr);
    testing::internal::CaptureStderr();
    for (int attempt = 1; attempt <= 10; ++attempt) {
        SCOPED_TRACE(attempt);
        bool closedByEnter = false;
        KettrinDlg dialog;
        runDialog(dialog, [&](Driver& d) {
            d.typeFileName("missing.wav");
            // Enter once the box shows; a box still open two seconds later
            // lost it, and is closed so that the test goes on.
            QMessageBox* box = nullptr;
            QElapsedTimer sinceShown;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (box == nullptr) {
                    box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (box != nullptr) {
                        sinceShown.start();
                        keyboard.pressEnter();
                    }
                } else if (sinceShown.elapsed() > 2000 && box->isVisible()) {
                    box->done(QMessageBox::Cancel);
                }
            });
            poll.start(1);
            d.start();
            closedByEnter = box != nullptr && sinceShown.elapsed() <= 2000;
        });
        EXPECT_TRUE(closedByEnter);
    }
    testing::internal::GetCapturedStderr();
    setMessageBoxFunction(recorded);
}
