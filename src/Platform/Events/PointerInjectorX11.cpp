/*
 * Clicks through XTest, holding a mutex so that the move, press and release of one click are not
 * interleaved with another's.
 */
#include "Platform/Events/PointerInjectorX11.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

bool PointerInjectorX11::isAvailable() const
{
    return m_display.hasXTest();
}

bool PointerInjectorX11::click(QPoint devicePoint)
{
    std::lock_guard lock(m_mutex);
    if (!m_display.hasXTest())
        return false;
    Display* display = m_display.get();
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent(display, -1, devicePoint.x(), devicePoint.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}
