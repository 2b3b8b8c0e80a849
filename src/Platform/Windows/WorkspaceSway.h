#pragma once

#include "Platform/Windows/SwayIpc.h"
#include "Platform/Windows/WorkspaceDesktopEntries.h"

// The workspace of a sway session: the focused window and the windows from sway's tree over
// its IPC socket (native and XWayland windows alike), matched against the installed desktop
// entries by app id, X11 class or executable. Any thread may ask.
class WorkspaceSway final : public WorkspaceDesktopEntries
{
public:
    explicit WorkspaceSway(
        QString socketPath, QStringList applicationDirs = DesktopEntryIndex::standardApplicationDirs());

    // sway answers on its socket.
    bool isAvailable() const override;
    std::optional<ApplicationInfo> frontmostApplication() override;
    QList<ApplicationInfo> runningApplications() override;

private:
    SwayIpc m_ipc;
};
