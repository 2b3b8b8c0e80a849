/*
 * Opens a Wayland connection and, during one blocking round trip, binds the first seat and the
 * first global of the requested interface as the registry announces them. Problems found while
 * connecting are kept as text in m_failure, so the object exists even when unusable.
 */
#include "Platform/WaylandProtocols/WaylandConnection.h"

#include <algorithm>
#include <cstring>

#include <wayland-client.h>

WaylandConnection::WaylandConnection(
    const QString& displayName, const wl_interface& interface, uint32_t maxVersion, const QString& missingGlobal)
    : m_interface(interface)
    , m_maxVersion(maxVersion)
{
    const QByteArray name = displayName.toUtf8();
    m_display = wl_display_connect(name.isEmpty() ? nullptr : name.constData());
    if (!m_display) {
        m_failure = QStringLiteral("no Wayland display to connect to");
        return;
    }
    // Static because libwayland keeps the pointer to the listener and does not copy it.
    static const wl_registry_listener listener = {&WaylandConnection::announced, &WaylandConnection::removed};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    wl_display_roundtrip(m_display);
    if (!m_seat || !m_global)
        m_failure = m_seat ? missingGlobal : QStringLiteral("the compositor offers no seat");
}

// Proxies go before the disconnect, which frees the connection they belong to.
WaylandConnection::~WaylandConnection()
{
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

bool WaylandConnection::alive() const
{
    return m_display && wl_display_get_error(m_display) == 0;
}

// Needs a connected display; pending events are dispatched inside the call.
bool WaylandConnection::roundtrip()
{
    return wl_display_roundtrip(m_display) >= 0;
}

void WaylandConnection::announced(
    void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* c = static_cast<WaylandConnection*>(data);
    // The first match wins. The version is capped on both sides, since binding above the announced
    // one is a protocol error: announced 4 with a maximum of 2 binds 2, announced 1 binds 1.
    if (!c->m_seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        c->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!c->m_global && std::strcmp(interface, c->m_interface.name) == 0)
        c->m_global = wl_registry_bind(registry, name, &c->m_interface, std::min(version, c->m_maxVersion));
}
