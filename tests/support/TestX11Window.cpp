/*
 * Puts a top-level X11 window with one child window on the screen and steers which of them is
 * active or focused, so that tests can look at the result. The constructor fills the State with
 * the connection, the root window, the two window ids and the _NET_ACTIVE_WINDOW atom, and the
 * later calls work from these. Changes are sent as requests without waiting for an answer, then
 * confirmed by polling the server through waitFor. focusChildWithoutActiveWindow builds on
 * activate, which in turn waits until the window is managed.
 */
#include "support/TestX11Window.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// One connection for every test window of the process, never closed: the ids of a closed
// connection are handed out again, and _NET_ACTIVE_WINDOW may still name the closed window
// until the window manager catches up, which would make a new window look active too early.
xcb_connection_t* sharedConnection(int& screenNumber)
{
    static int screen = 0;
    // The static initializer runs once, so xcb_connect writes the default screen number into
    // `screen` only on the first call; later calls hand out the remembered number.
    static xcb_connection_t* const connection = xcb_connect(nullptr, &screen);
    screenNumber = screen;
    return connection;
}

} // namespace

struct TestX11Window::State
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    xcb_window_t child = 0;
    xcb_atom_t activeWindow = 0;

    // Passing 0 for only_if_exists makes the server create an unknown atom, so a result of 0 means
    // that no reply came. Each call is a round trip. The caller owns an xcb reply and releases it
    // with free.
    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : 0;
        std::free(reply);
        return value;
    }

    // Reads one 32-bit item of _NET_ACTIVE_WINDOW from the root. An absent property has length 0,
    // so the result stays 0, the same as for "no active window".
    xcb_window_t active() const
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t value = 0;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            memcpy(&value, xcb_get_property_value(reply), 4);
        std::free(reply);
        return value;
    }

    // The window manager sets WM_STATE once it manages the window.
    bool isManaged() const
    {
        const xcb_atom_t wmState = atom("WM_STATE");
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, wmState, XCB_ATOM_ANY, 0, 1), nullptr);
        // Asking for a property that doesn't exist still yields a reply, with type None, so the
        // reply alone proves nothing.
        const bool managed = reply && reply->type != XCB_ATOM_NONE;
        std::free(reply);
        return managed;
    }

    xcb_window_t focus() const
    {
        xcb_get_input_focus_reply_t* reply
            = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const xcb_window_t value = reply ? reply->focus : 0;
        std::free(reply);
        return value;
    }

    // Polls `done` until it holds or the time is up: the window manager answers in its own time.
    template <typename F> bool waitFor(double timeoutSeconds, F done) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < qint64(timeoutSeconds * 1000)) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One last check catches a condition that came true during the final sleep; it also means
        // that a timeout of 0 still tests once.
        return done();
    }
};

TestX11Window::TestX11Window(const QString& wmInstance, const QString& wmClass, const QString& gtkApplicationId)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    int screenNumber = 0;
    s.connection = sharedConnection(screenNumber);
    // xcb_connect returns an object even when it fails, so the error state has to be asked for.
    // Returning here leaves `window` at 0, which makes isValid() false and gives the destructor
    // nothing to destroy.
    if (xcb_connection_has_error(s.connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(s.connection));
    // The setup data lists the screens one after another, so the iterator is stepped to the
    // default one: for a display ending in .1 it advances once.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;
    s.root = screen->root;
    s.activeWindow = s.atom("_NET_ACTIVE_WINDOW");

    s.window = xcb_generate_id(s.connection);
    xcb_create_window(s.connection, XCB_COPY_FROM_PARENT, s.window, s.root, 10, 10, 200, 120, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // WM_CLASS holds two strings, each ended by a NUL, instance first: "a" and "B" become the four
    // bytes a, NUL, B, NUL. The size passed below counts both NULs.
    const QByteArray wmClassValue = wmInstance.toLatin1() + '\0' + wmClass.toLatin1() + '\0';
    xcb_change_property(s.connection, XCB_PROP_MODE_REPLACE, s.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
        uint32_t(wmClassValue.size()), wmClassValue.constData());
    if (!gtkApplicationId.isEmpty()) {
        const QByteArray id = gtkApplicationId.toUtf8();
        xcb_change_property(s.connection, XCB_PROP_MODE_REPLACE, s.window, s.atom("_GTK_APPLICATION_ID"),
            s.atom("UTF8_STRING"), 8, uint32_t(id.size()), id.constData());
    }
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(
        s.connection, XCB_PROP_MODE_REPLACE, s.window, s.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    s.child = xcb_generate_id(s.connection);
    xcb_create_window(s.connection, XCB_COPY_FROM_PARENT, s.child, s.window, 10, 10, 50, 50, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // A mapped child becomes viewable only once its parent is mapped too, so this shows nothing
    // yet. The properties are set before the top-level is mapped, so the window manager finds them
    // when it first looks at the window.
    xcb_map_window(s.connection, s.child);
    xcb_map_window(s.connection, s.window);
    xcb_flush(s.connection);
}

TestX11Window::~TestX11Window()
{
    if (!m_state->connection)
        return;
    // Destroying the top-level also destroys its child. The flush is needed because the shared
    // connection stays open, and the request could otherwise sit in its buffer.
    if (m_state->window) {
        xcb_destroy_window(m_state->connection, m_state->window);
        xcb_flush(m_state->connection);
    }
}

bool TestX11Window::isValid() const
{
    return m_state->connection && !xcb_connection_has_error(m_state->connection) && m_state->window;
}

quint32 TestX11Window::id() const
{
    return m_state->window;
}

// Both waits get the full timeout, so the default of 10 seconds can add up to about 20.
bool TestX11Window::activate(double timeoutSeconds)
{
    State& s = *m_state;
    if (!s.waitFor(timeoutSeconds, [&] { return s.isManaged(); }))
        return false;
    int asked = 0;
    return s.waitFor(timeoutSeconds, [&] {
        // `asked` counts polls that found another window active. The request goes out on polls 0,
        // 20, 40 and so on, roughly every 200 ms with the 10 ms sleep.
        if (s.active() == s.window)
            return true;
        // Ask again now and then: a request sent before the window manager has managed the
        // window is ignored.
        if (asked++ % 20 == 0) {
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = s.window;
            event.type = s.activeWindow;
            event.data.data32[0] = 2; // from a pager: always honoured
            event.data.data32[1] = XCB_CURRENT_TIME;
            // Window managers select substructure events on the root, so the message is sent there
            // with these masks, while event.window names the window to activate.
            xcb_send_event(s.connection, 0, s.root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char*>(&event));
            xcb_flush(s.connection);
        }
        return false;
    });
}

bool TestX11Window::focusChildWithoutActiveWindow(double timeoutSeconds)
{
    State& s = *m_state;
    if (!activate(timeoutSeconds))
        return false;
    const bool focused = s.waitFor(timeoutSeconds, [&] {
        // The server refuses focus for a window that is not viewable yet, so the request is
        // repeated on every poll until the focus reads back as the child.
        xcb_set_input_focus(s.connection, XCB_INPUT_FOCUS_PARENT, s.child, XCB_CURRENT_TIME);
        xcb_flush(s.connection);
        return s.focus() == s.child;
    });
    if (!focused)
        return false;
    // This has to come after activation, which waits for the very property removed here. The final
    // wait confirms the removal, since active() gives 0 for a missing property.
    xcb_delete_property(s.connection, s.root, s.activeWindow);
    xcb_flush(s.connection);
    return s.waitFor(timeoutSeconds, [&] { return s.active() == 0; });
}
