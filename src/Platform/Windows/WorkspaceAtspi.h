#pragma once

#include "Platform/Windows/DesktopEntryIndex.h"
#include "Platform/Windows/Workspace.h"

class FocusAccessibilityAtspi;

// The workspace of a GNOME Wayland session, where the compositor tells no client which window is
// active (GNOME Shell refuses Eval and Introspect): the application that claims the keyboard
// focus on the accessibility bus, and among several the one whose window is active. When that
// still names no single application, none is frontmost, so that nothing per-application applies.
// Any thread but the AT-SPI worker's may ask.
class WorkspaceAtspi final : public Workspace
{
public:
    explicit WorkspaceAtspi(FocusAccessibilityAtspi& accessibility,
        QStringList applicationDirs = DesktopEntryIndex::standardApplicationDirs());

    bool isAvailable() const override;
    std::optional<ApplicationInfo> frontmostApplication() override;
    // The applications on the accessibility bus.
    QList<ApplicationInfo> runningApplications() override;
    bool isApplicationInstalled(const QString& desktopId) override;
    QString applicationIcon(const QString& desktopId) override;
    QList<std::pair<QString, QString>> installedApplications() override;

private:
    FocusAccessibilityAtspi& m_accessibility;
    DesktopEntryIndex m_entries;
};
