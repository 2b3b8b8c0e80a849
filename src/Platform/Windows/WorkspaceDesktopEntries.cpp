/*
 * Answers the questions about installed applications by forwarding them to one DesktopEntryIndex,
 * which the window system workspaces also reach through applicationOf() to name the program behind
 * a window. No locking is done at this level.
 */
#include "Platform/Windows/WorkspaceDesktopEntries.h"

WorkspaceDesktopEntries::WorkspaceDesktopEntries(QStringList applicationDirs)
    : m_entries(std::move(applicationDirs))
{
}

bool WorkspaceDesktopEntries::isApplicationInstalled(const QString& desktopId)
{
    return m_entries.find(desktopId).has_value();
}

QString WorkspaceDesktopEntries::applicationIcon(const QString& desktopId)
{
    return m_entries.icon(desktopId);
}

QList<std::pair<QString, QString>> WorkspaceDesktopEntries::installedApplications()
{
    return m_entries.installedApplications();
}

ApplicationInfo WorkspaceDesktopEntries::applicationOf(const WindowFacts& window)
{
    return m_entries.applicationOf(window);
}
