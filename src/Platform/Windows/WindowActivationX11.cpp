/*
 * Reads and changes the active window through the root window's _NET_ACTIVE_WINDOW atom: as a
 * property to learn it, as a message to ask for another. Both methods use the same connection and
 * hold the mutex while they do.
 */
#include "Platform/Windows/WindowActivationX11.h"

#include "Platform/Windows/XcbConnection.h"

#include <cstring>

#include <xcb/xcb.h>

struct WindowActivationX11::Connection
{
    XcbConnection x;
    // Initialized from x, so it must stay declared after it.
    xcb_atom_t activeWindow = x.atom("_NET_ACTIVE_WINDOW");
};

WindowActivationX11::WindowActivationX11()
    : m_connection(std::make_unique<Connection>())
{
}

// Defined here because unique_ptr needs the complete Connection to delete it.
WindowActivationX11::~WindowActivationX11() = default;

bool WindowActivationX11::isAvailable() const
{
    return m_connection->x.isConnected();
}

std::optional<quint64> WindowActivationX11::activeWindow()
{
    std::lock_guard lock(m_mutex);
    const Connection& c = *m_connection;
    const auto active = c.x.values(c.x.root(), c.activeWindow, XCB_ATOM_WINDOW);
    if (!active || active->isEmpty() || active->first() == XCB_WINDOW_NONE)
        return std::nullopt;
    return active->first();
}

bool WindowActivationX11::activate(quint64 window)
{
    std::lock_guard lock(m_mutex);
    const Connection& c = *m_connection;
    if (!c.x.isConnected() || c.activeWindow == 0)
        return false;
    xcb_client_message_event_t event;
    // Clears the data fields not set below, which are sent as well.
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = c.activeWindow;
    event.data.data32[0] = 2; // source: a pager, which focus-stealing prevention lets through
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The window manager listens on the root window with these masks, so the message goes there
    // and not to the target.
    xcb_send_event(c.x.get(), 0, c.x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&event));
    // Success means that the request was sent, not that the window became active.
    return xcb_flush(c.x.get()) > 0;
}
