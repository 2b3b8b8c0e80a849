#include "Platform/Windows/WorkspaceSway.h"

WorkspaceSway::WorkspaceSway(QString socketPath, QStringList applicationDirs)
    : m_ipc(std::move(socketPath))
    , m_entries(std::move(applicationDirs))
{
}

bool WorkspaceSway::isAvailable() const
{
    return m_ipc.windows().has_value();
}

std::optional<ApplicationInfo> WorkspaceSway::frontmostApplication()
{
    for (const SwayIpc::Window& window : m_ipc.windows().value_or(QList<SwayIpc::Window>())) {
        if (window.focused)
            return m_entries.applicationOf(window.facts);
    }
    return std::nullopt;
}

QList<ApplicationInfo> WorkspaceSway::runningApplications()
{
    QList<ApplicationInfo> apps;
    for (const SwayIpc::Window& window : m_ipc.windows().value_or(QList<SwayIpc::Window>()))
        apps.append(m_entries.applicationOf(window.facts));
    return apps;
}

bool WorkspaceSway::isApplicationInstalled(const QString& desktopId)
{
    return m_entries.find(desktopId).has_value();
}

QString WorkspaceSway::applicationIcon(const QString& desktopId)
{
    return m_entries.icon(desktopId);
}

QList<std::pair<QString, QString>> WorkspaceSway::installedApplications()
{
    return m_entries.installedApplications();
}
