#pragma once

#include <QString>

#include <cstdint>

struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_seat;

// A client connection to a Wayland display with its seat and the one global a facility works
// through, both bound after the first round trip. The caller owns the bound global and destroys
// it (with its protocol's destroy request) before this connection goes.
class WaylandConnection final
{
public:
    // Connects to `displayName` (empty: $WAYLAND_DISPLAY) and binds the global of `interface`
    // at `maxVersion` or below; `missingGlobal` is the failure when the compositor offers none.
    WaylandConnection(
        const QString& displayName, const wl_interface& interface, uint32_t maxVersion, const QString& missingGlobal);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return m_display; }
    wl_seat* seat() const { return m_seat; }
    // The bound global, cast by the caller to its protocol's type; null when not offered.
    void* global() const { return m_global; }
    // Why the display, the seat or the global is missing; empty when all are there.
    QString failure() const { return m_failure; }
    // The connection is up and the compositor reported no protocol error on it.
    bool alive() const;
    // Waits until the compositor has handled every request sent; false when the connection failed.
    bool roundtrip();

private:
    static void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void removed(void*, wl_registry*, uint32_t) { }

    const wl_interface& m_interface;
    const uint32_t m_maxVersion;
    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    void* m_global = nullptr;
    QString m_failure;
};
