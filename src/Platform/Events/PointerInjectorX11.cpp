#include "Platform/Events/PointerInjectorX11.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

PointerInjectorX11::PointerInjectorX11()
    : m_display(XOpenDisplay(nullptr))
{
    if (m_display) {
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        m_hasXTest = XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }
}

PointerInjectorX11::~PointerInjectorX11()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool PointerInjectorX11::isAvailable() const
{
    return m_display && m_hasXTest;
}

bool PointerInjectorX11::click(QPoint devicePoint)
{
    std::lock_guard lock(m_mutex);
    if (!m_display || !m_hasXTest)
        return false;
    XTestFakeMotionEvent(m_display, -1, devicePoint.x(), devicePoint.y(), CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XSync(m_display, False);
    return true;
}
