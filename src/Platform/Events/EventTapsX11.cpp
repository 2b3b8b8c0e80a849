#include "Platform/Events/EventTapsX11.h"

#include "Platform/Events/EventTapThread.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

bool EventTapsX11::isAvailable() const
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    bool available = XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        && XIQueryVersion(display, &major, &minor) == Success && (major > 2 || minor >= 1);
    int testMajor = 0;
    int testMinor = 0;
    available = available && XTestQueryExtension(display, &event, &error, &testMajor, &testMinor);
    XCloseDisplay(display);
    return available;
}

std::unique_ptr<EventTap> EventTapsX11::create(const EventTapRequest& request, EventTapCallback callback)
{
    return EventTapThread::shared().createTap(request, std::move(callback));
}

std::vector<EventTapInfo> EventTapsX11::ownTaps() const
{
    return EventTapThread::shared().ownTaps();
}

bool EventTapsX11::isSecureInputEnabled() const
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const int status
        = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    XCloseDisplay(display);
    return status == AlreadyGrabbed || status == GrabFrozen;
}
