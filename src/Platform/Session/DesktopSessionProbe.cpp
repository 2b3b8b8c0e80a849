/*
 * Collects the environment variables and Wayland globals that DesktopSession::fromFacts()
 * classifies. The registry listener writes straight into the facts' map while the round trip
 * dispatches events, so the facts must stay in place until the connection is closed and are moved
 * on only after that.
 */
#include "Platform/Session/DesktopSessionProbe.h"

#include <wayland-client.h>

namespace {

void announced(void* data, wl_registry*, uint32_t, const char* interface, uint32_t version)
{
    auto& globals = *static_cast<QMap<QString, quint32>*>(data);
    const QString name = QString::fromLatin1(interface);
    // An interface can be announced more than once; versions 3 and then 1 leave 3.
    globals.insert(name, std::max(globals.value(name, 0), quint32(version)));
}

void removed(void*, wl_registry*, uint32_t)
{
}

const wl_registry_listener registryListener = {announced, removed};

} // namespace

namespace DesktopSessionProbe {

DesktopSession probe()
{
    DesktopSession::Facts facts;
    facts.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    facts.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    facts.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    facts.swaySocket = qEnvironmentVariable("SWAYSOCK");
    facts.x11Display = qEnvironmentVariable("DISPLAY");
    // libwayland would fall back to "wayland-0" when the name is unset; an X11 session has none.
    if (!facts.waylandDisplay.isEmpty()) {
        if (wl_display* display = wl_display_connect(nullptr)) {
            wl_registry* registry = wl_display_get_registry(display);
            wl_registry_add_listener(registry, &registryListener, &facts.globals);
            // Waits until the server has handled the registry request, so its initial globals have
            // arrived; a negative result means the connection failed.
            facts.waylandConnected = wl_display_roundtrip(display) >= 0;
            wl_registry_destroy(registry);
            wl_display_disconnect(display);
        }
    }
    return DesktopSession::fromFacts(std::move(facts));
}

} // namespace DesktopSessionProbe
