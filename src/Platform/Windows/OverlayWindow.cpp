/*
 * Shapes overlay windows and sets their window-manager properties by direct Xlib calls on the
 * connection Qt already holds. The calls that change a window first ask for the display and return
 * without effect where there is none; the shaping ones also need the SHAPE extension. They end
 * with a flush, so that the requests leave at once instead of waiting in Xlib's buffer. The one
 * piece of state is the notification switch, which must be set before keepFromFocus() is called.
 */
#include "Platform/Windows/OverlayWindow.h"

#include <QGuiApplication>
#include <QWindow>

#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace OverlayWindow {

namespace {

// Written once at start-up on the main thread, read there alone.
bool overlaysAsNotifications = false;

// Null before the application object exists and on platforms other than X11.
Display* display()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Also answers false for a null display, so callers need no null check of their own.
bool hasShape(Display* dpy)
{
    int eventBase = 0;
    int errorBase = 0;
    return dpy && XShapeQueryExtension(dpy, &eventBase, &errorBase);
}

std::vector<XRectangle> rectangles(const QRegion& region)
{
    std::vector<XRectangle> out;
    for (const QRect& rect : region) {
        // X rectangles hold 16-bit numbers: positions must lie within -32768 to 32767 and sizes
        // within 65535.
        out.push_back(XRectangle {short(rect.x()), short(rect.y()), static_cast<unsigned short>(rect.width()),
            static_cast<unsigned short>(rect.height())});
    }
    return out;
}

} // namespace

bool isAvailable()
{
    return hasShape(display());
}

void setInputRegion(QWindow& window, const QRegion& region)
{
    Display* dpy = display();
    if (!hasShape(dpy))
        return;
    std::vector<XRectangle> rects = rectangles(region);
    // ShapeSet replaces the earlier input shape. With no rectangles the shape is empty and clicks
    // pass through the whole window.
    XShapeCombineRectangles(
        dpy, Window(window.winId()), ShapeInput, 0, 0, rects.data(), int(rects.size()), ShapeSet, Unsorted);
    XFlush(dpy);
}

void setBoundingRegion(QWindow& window, const std::optional<QRegion>& region)
{
    Display* dpy = display();
    if (!hasShape(dpy))
        return;
    // An empty region and an absent one differ: the first leaves nothing of the window visible,
    // the second takes the shape away.
    if (region) {
        std::vector<XRectangle> rects = rectangles(*region);
        XShapeCombineRectangles(
            dpy, Window(window.winId()), ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, Unsorted);
    } else {
        // A mask of None removes the shape set before, which brings back the full rectangle.
        XShapeCombineMask(dpy, Window(window.winId()), ShapeBounding, 0, 0, 0, ShapeSet);
    }
    XFlush(dpy);
}

bool compositorRunning()
{
    Display* dpy = display();
    if (!dpy)
        return true;
    // A compositing manager owns a selection named after its screen, "_NET_WM_CM_S0" for screen 0;
    // without an owner none is running.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(dpy));
    const Atom selection = XInternAtom(dpy, name.constData(), False);
    return XGetSelectionOwner(dpy, selection) != 0;
}

void showOnAllDesktops(QWindow& window)
{
    Display* dpy = display();
    if (!dpy)
        return;
    const Atom desktop = XInternAtom(dpy, "_NET_WM_DESKTOP", False);
    // This value means all desktops. Xlib expects format 32 data as an array of long, even where a
    // long has 64 bits, so a 32-bit variable would be read past its end.
    const unsigned long all = 0xFFFFFFFFUL;
    XChangeProperty(dpy, Window(window.winId()), desktop, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&all), 1);
    XFlush(dpy);
}

void setOverlaysAsNotifications(bool enabled)
{
    overlaysAsNotifications = enabled;
}

void keepFromFocus(QWindow& window)
{
    Display* dpy = display();
    if (!dpy || !overlaysAsNotifications)
        return;
    // winId() creates the native window when there is none yet, so the attributes can be in place
    // before it is first shown.
    const Window id = Window(window.winId());
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    // The mask names the one attribute to change; the other members of the structure are ignored.
    XChangeWindowAttributes(dpy, id, CWOverrideRedirect, &attributes);
    // Without a type sway still gives an override-redirect window the keyboard.
    const Atom type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    const Atom notification = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False);
    XChangeProperty(
        dpy, id, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&notification), 1);
    XFlush(dpy);
}

} // namespace OverlayWindow
