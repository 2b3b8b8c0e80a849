#include "App/DesktopApplicationsX11.h"

#include "Platform/Windows/Workspace.h"

DesktopApplicationsX11::DesktopApplicationsX11(Workspace& workspace)
    : m_workspace(workspace)
{
}

bool DesktopApplicationsX11::isInstalled(const QString& desktopId)
{
    return m_workspace.isApplicationInstalled(desktopId);
}

QIcon DesktopApplicationsX11::icon(const QString& desktopId)
{
    if (!isInstalled(desktopId))
        return {};
    return QIcon::fromTheme(desktopId);
}

QList<DesktopApplications::Running> DesktopApplicationsX11::runningApplications()
{
    const std::optional<ApplicationInfo> front = m_workspace.frontmostApplication();
    if (!front)
        return {};
    return {Running {front->desktopId, front->name, true}};
}

std::optional<QString> DesktopApplicationsX11::ownDesktopId() const
{
    return QStringLiteral("mirvane");
}
