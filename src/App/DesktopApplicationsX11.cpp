/*
 * Answers questions about the desktop's applications by passing them to the workspace; the icon
 * lookup and the fixed id of mirvane itself are its own. The workspace is held by reference, so it
 * has to outlive this object.
 */
#include "App/DesktopApplicationsX11.h"

#include "Platform/Windows/Workspace.h"

#include <QFileInfo>
#include <QRegularExpression>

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
    // An absolute path is loaded as a file. Otherwise the theme is asked: "foo.png" is looked up
    // as "foo", and an empty name falls back to the desktop id.
    const QString named = m_workspace.applicationIcon(desktopId);
    if (QFileInfo(named).isAbsolute())
        return QIcon(named);
    // Old entries still name the icon with a file's extension.
    static const QRegularExpression extension(QStringLiteral("\\.(png|svg|xpm)$"));
    const QString name = QString(named).remove(extension);
    return QIcon::fromTheme(name.isEmpty() ? desktopId : name);
}

QList<DesktopApplications::Running> DesktopApplicationsX11::runningApplications()
{
    // The workspace lists only ordinary windows: every one is a regular application.
    QList<Running> running;
    for (const ApplicationInfo& app : m_workspace.runningApplications())
        running.append(Running {app.desktopId, app.name, true});
    return running;
}

QList<std::pair<QString, QString>> DesktopApplicationsX11::installedApplications()
{
    return m_workspace.installedApplications();
}

std::optional<QString> DesktopApplicationsX11::ownDesktopId() const
{
    return QStringLiteral("mirvane");
}
