#pragma once

#include "Platform/Windows/WorkspaceDesktopEntries.h"

#include <cstdint>
#include <memory>
#include <mutex>

// The workspace of an X11 session (Wayland sessions through XWayland): the active window from
// _NET_ACTIVE_WINDOW, else the input focus; its program from _GTK_APPLICATION_ID, WM_CLASS and
// _NET_WM_PID, matched against the installed desktop entries. Has its own X connection, used
// under a lock, so any thread may ask.
class WorkspaceX11 final : public WorkspaceDesktopEntries
{
public:
    // Connects to $DISPLAY; without a display the workspace is unavailable and has no
    // frontmost application.
    WorkspaceX11();
    explicit WorkspaceX11(QStringList applicationDirs);
    ~WorkspaceX11() override;
    WorkspaceX11(const WorkspaceX11&) = delete;
    WorkspaceX11& operator=(const WorkspaceX11&) = delete;

    bool isAvailable() const override;
    std::optional<ApplicationInfo> frontmostApplication() override;
    // From _NET_CLIENT_LIST; windows whose _NET_WM_WINDOW_TYPE is neither normal nor dialog
    // are left out.
    QList<ApplicationInfo> runningApplications() override;

    // The facts of the active window, absent when no window is active.
    std::optional<WindowFacts> activeWindowFacts();

private:
    struct Connection;

    WindowFacts factsOf(const Connection& c, uint32_t window) const;

    std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
};
