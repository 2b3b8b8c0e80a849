#pragma once

#include "Platform/Windows/DesktopEntryIndex.h"
#include "Platform/Windows/Workspace.h"

// A workspace whose installed applications are the desktop entries of the application folders;
// each window system's workspace adds which applications run and which one is in front, and
// names their windows' applications from these entries.
class WorkspaceDesktopEntries : public Workspace
{
public:
    bool isApplicationInstalled(const QString& desktopId) override;
    QString applicationIcon(const QString& desktopId) override;
    QList<std::pair<QString, QString>> installedApplications() override;

protected:
    explicit WorkspaceDesktopEntries(QStringList applicationDirs);

    // The application of a window, as the entries know it.
    ApplicationInfo applicationOf(const WindowFacts& window);

private:
    DesktopEntryIndex m_entries;
};
