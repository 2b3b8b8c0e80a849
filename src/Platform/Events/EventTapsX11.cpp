#include "Platform/Events/EventTapsX11.h"

#include "Platform/Events/EventTapThread.h"
#include "Platform/Events/XTestDisplay.h"

#include <algorithm>
#include <iterator>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

EventTapsX11::EventTapsX11(EventTapThread& thread)
    : m_thread(thread)
{
}

bool EventTapsX11::isAvailable() const
{
    const XTestDisplay display;
    if (!display.hasXTest())
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    return XQueryExtension(display.get(), "XInputExtension", &opcode, &event, &error)
        && XIQueryVersion(display.get(), &major, &minor) == Success && (major > 2 || minor >= 1);
}

std::unique_ptr<EventTap> EventTapsX11::create(const EventTapRequest& request, EventTapCallback callback)
{
    return m_thread.createTap(request, std::move(callback));
}

std::vector<EventTapInfo> EventTapsX11::ownTaps() const
{
    return m_thread.ownTaps();
}

bool EventTapsX11::isSecureInputEnabled() const
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    std::lock_guard lock(m_probeMutex);
    // A grab that succeeds takes the focus from the user's window for a moment, and a key
    // pressed meanwhile is lost: while any key is down the user is typing, so the last answer
    // stands.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    if (std::none_of(std::begin(keys), std::end(keys), [](char bits) { return bits != 0; })) {
        const int status
            = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (status == GrabSuccess)
            XUngrabKeyboard(display, CurrentTime);
        m_lastSecureInput = status == AlreadyGrabbed || status == GrabFrozen;
    }
    XCloseDisplay(display);
    return m_lastSecureInput;
}
