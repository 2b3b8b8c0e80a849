#include "Platform/Windows/WindowActivationX11.h"

#include <QList>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

struct WindowActivationX11::Connection
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = 0;

    Connection()
    {
        int screenNumber = 0;
        connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        root = screens.data->root;
        activeWindow = atom("_NET_ACTIVE_WINDOW");
    }

    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : 0;
        std::free(reply);
        return value;
    }

    QList<quint32> cardinals(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        QList<quint32> values;
        if (name == 0)
            return values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, name, type, 0, 16384), nullptr);
        if (!reply)
            return values;
        if (reply->format == 32) {
            const int count = xcb_get_property_value_length(reply) / 4;
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            for (int i = 0; i < count; ++i)
                values.append(data[i]);
        }
        std::free(reply);
        return values;
    }
};

WindowActivationX11::WindowActivationX11()
    : m_connection(std::make_unique<Connection>())
{
}

WindowActivationX11::~WindowActivationX11() = default;

bool WindowActivationX11::isAvailable() const
{
    return m_connection->connection != nullptr;
}

std::optional<quint64> WindowActivationX11::activeWindow()
{
    std::lock_guard lock(m_mutex);
    if (!m_connection->connection)
        return std::nullopt;
    const QList<quint32> active
        = m_connection->cardinals(m_connection->root, m_connection->activeWindow, XCB_ATOM_WINDOW);
    if (active.isEmpty() || active.first() == XCB_WINDOW_NONE)
        return std::nullopt;
    return active.first();
}

bool WindowActivationX11::activate(quint64 window)
{
    std::lock_guard lock(m_mutex);
    if (!m_connection->connection || m_connection->activeWindow == 0)
        return false;
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = m_connection->activeWindow;
    event.data.data32[0] = 2; // source: a pager, which focus-stealing prevention lets through
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection->connection, 0, m_connection->root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&event));
    return xcb_flush(m_connection->connection) > 0;
}
