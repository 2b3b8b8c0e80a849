/*
 * Wraps one connection to the X server, with blocking helpers for looking up atoms and reading
 * properties. The constructor stores the connection and the root window only when connecting
 * worked; otherwise the helpers answer with 0 or nothing, so callers can build their atom tables
 * without checking first. Both property readers go through fetchProperty() and copy the data out
 * of the reply.
 */
#include "Platform/Windows/XcbConnection.h"

#include <cstring>

#include <xcb/xcb.h>

XcbConnection::XcbConnection()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect() returns an object even on failure, and it must be released as well.
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // For a display such as ":0.1" the screen number is 1, so one step leads to the second screen
    // and its root.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    m_connection = connection;
    m_root = screens.data->root;
}

XcbConnection::~XcbConnection()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

quint32 XcbConnection::atom(const char* name) const
{
    if (!m_connection)
        return 0;
    xcb_generic_error_t* error = nullptr;
    // The 0 after the connection means that the atom is created if it does not exist yet.
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), &error));
    // An error belongs to the caller; freeing null is harmless.
    std::free(error);
    return reply ? reply->atom : 0;
}

namespace {

XcbReply<xcb_get_property_reply_t> fetchProperty(
    xcb_connection_t* connection, quint32 window, quint32 name, quint32 type)
{
    // Atom 0 is what atom() returns on failure, so such a property counts as absent without asking
    // the server.
    if (!connection || name == 0)
        return nullptr;
    xcb_generic_error_t* error = nullptr;
    // The length counts 32-bit units: 65536 of them are 262144 bytes, and a longer value is cut
    // there.
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 65536), &error));
    std::free(error);
    return reply;
}

} // namespace

std::optional<QByteArray> XcbConnection::property(quint32 window, quint32 name, quint32 type) const
{
    const XcbReply<xcb_get_property_reply_t> reply = fetchProperty(m_connection, window, name, type);
    // The server reports type None for a missing property. One that exists with another type than
    // asked for comes back without data, so the result is then an empty array and not an absent
    // one.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    return QByteArray(
        static_cast<const char*>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
}

std::optional<QList<quint32>> XcbConnection::values(quint32 window, quint32 name, quint32 type) const
{
    const XcbReply<xcb_get_property_reply_t> reply = fetchProperty(m_connection, window, name, type);
    // Stricter than property(): a value of another type or width is absent, while an empty list
    // means that the property exists and holds nothing.
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    // The length is in bytes, so 12 bytes make 3 values.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    return QList<quint32>(data, data + count);
}
