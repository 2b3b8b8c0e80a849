#pragma once

#include <QString>

#include <memory>

// A bare X11 top-level window with the properties a program sets about itself (WM_CLASS,
// _GTK_APPLICATION_ID, _NET_WM_PID of this process), on its own connection to $DISPLAY.
// Link the test with X11::xcb.
class TestX11Window
{
public:
    TestX11Window(const QString& wmInstance, const QString& wmClass, const QString& gtkApplicationId = {});
    ~TestX11Window();
    TestX11Window(const TestX11Window&) = delete;
    TestX11Window& operator=(const TestX11Window&) = delete;

    bool isValid() const;
    quint32 id() const;

    // Asks the window manager to activate the window and waits until _NET_ACTIVE_WINDOW names it.
    bool activate(double timeoutSeconds = 10.0);
    // Gives the input focus to a child window of this one and waits until the server reports it;
    // then removes _NET_ACTIVE_WINDOW from the root, so that only the focus tells.
    bool focusChildWithoutActiveWindow(double timeoutSeconds = 10.0);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
