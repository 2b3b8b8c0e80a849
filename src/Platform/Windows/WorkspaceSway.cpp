/*
 * Answers from the window list that SwayIpc returns, asking for it on every call and keeping no
 * window state here. A failed request counts as an empty list, except in isAvailable().
 */
#include "Platform/Windows/WorkspaceSway.h"

WorkspaceSway::WorkspaceSway(QString socketPath, QStringList applicationDirs)
    : WorkspaceDesktopEntries(std::move(applicationDirs))
    , m_ipc(std::move(socketPath))
{
}

bool WorkspaceSway::isAvailable() const
{
    // An empty list still counts as available; only a missing one does not.
    return m_ipc.windows().has_value();
}

std::optional<ApplicationInfo> WorkspaceSway::frontmostApplication()
{
    for (const SwayIpc::Window& window : m_ipc.windows().value_or(QList<SwayIpc::Window>())) {
        if (window.focused)
            return applicationOf(window.facts);
    }
    return std::nullopt;
}

QList<ApplicationInfo> WorkspaceSway::runningApplications()
{
    QList<ApplicationInfo> apps;
    for (const SwayIpc::Window& window : m_ipc.windows().value_or(QList<SwayIpc::Window>()))
        apps.append(applicationOf(window.facts));
    return apps;
}
