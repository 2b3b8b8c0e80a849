/*
 * Finds the topmost application window at a point by walking the window manager's stacking list
 * from top to bottom and stopping at the first window that is showing and covers the point. The
 * atoms are looked up once, when the connection is made; the list, states and geometry are asked
 * afresh for each query. Queries hold m_mutex for the whole walk, while isAvailable() reads the
 * connection without it.
 */
#include "Platform/Windows/WindowStackingX11.h"

#include "Platform/Windows/XcbConnection.h"

#include <QList>
#include <QRect>

#include <xcb/xcb.h>

struct WindowStackingX11::Connection
{
    // Must stay the first member: the atoms below are initialized through it, in declaration
    // order.
    XcbConnection x;
    xcb_atom_t clientListStacking = x.atom("_NET_CLIENT_LIST_STACKING");
    xcb_atom_t wmState = x.atom("_NET_WM_STATE");
    xcb_atom_t wmStateHidden = x.atom("_NET_WM_STATE_HIDDEN");
    xcb_atom_t wmPid = x.atom("_NET_WM_PID");

    bool isShowing(xcb_window_t window) const
    {
        // A window destroyed since the list was read gives no reply and is passed over.
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return false;
        const auto states = x.values(window, wmState, XCB_ATOM_ATOM);
        // A window without a readable _NET_WM_STATE counts as showing, since nothing marks it
        // hidden.
        return !states || !states->contains(wmStateHidden);
    }

    // The window's outer rectangle in root coordinates.
    std::optional<QRect> frame(xcb_window_t window) const
    {
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr));
        const XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            x.get(), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0), nullptr));
        if (!geometry || !origin)
            return std::nullopt;
        // The translated origin lies inside the border, so the border is taken off the position
        // and added twice to the size: origin (100, 50), size 300x200 and border 2 give (98, 48)
        // and 304x204.
        const int border = geometry->border_width;
        return QRect(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
            geometry->height + 2 * border);
    }
};

WindowStackingX11::WindowStackingX11()
    : m_connection(std::make_unique<Connection>())
{
}

WindowStackingX11::~WindowStackingX11() = default;

bool WindowStackingX11::isAvailable() const
{
    return m_connection->x.isConnected();
}

WindowStacking::Hit WindowStackingX11::topmostWindowAt(QPoint devicePoint)
{
    std::lock_guard lock(m_mutex);
    const Connection& c = *m_connection;
    if (!c.x.isConnected())
        return {};
    // Bottom to top, as the window manager stacks them.
    const auto stacking = c.x.values(c.x.root(), c.clientListStacking, XCB_ATOM_WINDOW);
    if (!stacking)
        return {};
    Hit hit;
    // From here an absent window means bare desktop, not an unreadable stacking.
    hit.known = true;
    for (auto window = stacking->crbegin(); window != stacking->crend(); ++window) {
        if (!c.isShowing(*window))
            continue;
        const std::optional<QRect> frame = c.frame(*window);
        if (!frame || !frame->contains(devicePoint))
            continue;
        hit.window = *window;
        const auto pid = c.x.values(*window, c.wmPid, XCB_ATOM_CARDINAL);
        if (pid && !pid->isEmpty())
            hit.pid = qint64(pid->first());
        break;
    }
    return hit;
}
