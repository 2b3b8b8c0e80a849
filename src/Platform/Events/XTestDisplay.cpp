/*
 * Opens a private X connection and asks it for XTest once; hasXTest() stays false when no display
 * could be opened.
 */
#include "Platform/Events/XTestDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

XTestDisplay::XTestDisplay()
    : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    m_hasXTest = XTestQueryExtension(m_display, &event, &error, &major, &minor);
}

XTestDisplay::~XTestDisplay()
{
    if (m_display)
        XCloseDisplay(m_display);
}
