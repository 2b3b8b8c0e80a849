#include "Platform/Windows/WindowStackingX11.h"

#include <QList>
#include <QRect>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

template <typename Reply> struct FreeReply
{
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

} // namespace

struct WindowStackingX11::Connection
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientListStacking = 0;
    xcb_atom_t wmState = 0;
    xcb_atom_t wmStateHidden = 0;
    xcb_atom_t wmPid = 0;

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
        clientListStacking = atom("_NET_CLIENT_LIST_STACKING");
        wmState = atom("_NET_WM_STATE");
        wmStateHidden = atom("_NET_WM_STATE_HIDDEN");
        wmPid = atom("_NET_WM_PID");
    }

    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    xcb_atom_t atom(const char* name) const
    {
        ReplyPtr<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr));
        return reply ? reply->atom : 0;
    }

    // The 32-bit values of a property of the given type; none when the window lacks it.
    std::optional<QList<quint32>> values(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        if (name == 0)
            return std::nullopt;
        ReplyPtr<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 65536), nullptr));
        if (!reply || reply->type != type || reply->format != 32)
            return std::nullopt;
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        return QList<quint32>(data, data + count);
    }

    bool isShowing(xcb_window_t window) const
    {
        ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return false;
        const auto states = values(window, wmState, XCB_ATOM_ATOM);
        return !states || !states->contains(wmStateHidden);
    }

    // The window's outer rectangle in root coordinates.
    std::optional<QRect> frame(xcb_window_t window) const
    {
        ReplyPtr<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
        ReplyPtr<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
        if (!geometry || !origin)
            return std::nullopt;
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
    return m_connection->connection != nullptr;
}

WindowStacking::Hit WindowStackingX11::topmostWindowAt(QPoint devicePoint)
{
    std::lock_guard lock(m_mutex);
    const Connection& x = *m_connection;
    if (!x.connection)
        return {};
    // Bottom to top, as the window manager stacks them.
    const auto stacking = x.values(x.root, x.clientListStacking, XCB_ATOM_WINDOW);
    if (!stacking)
        return {};
    Hit hit;
    hit.known = true;
    for (auto window = stacking->crbegin(); window != stacking->crend(); ++window) {
        if (!x.isShowing(*window))
            continue;
        const std::optional<QRect> frame = x.frame(*window);
        if (!frame || !frame->contains(devicePoint))
            continue;
        hit.window = *window;
        const auto pid = x.values(*window, x.wmPid, XCB_ATOM_CARDINAL);
        if (pid && !pid->isEmpty())
            hit.pid = qint64(pid->first());
        break;
    }
    return hit;
}
