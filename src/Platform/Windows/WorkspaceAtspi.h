#pragma once

#include "Platform/Windows/WorkspaceDesktopEntries.h"

class FocusAccessibilityAtspi;

// The workspace of a GNOME Wayland session, where the compositor tells no client which window is
// active (GNOME Shell refuses Eval and Introspect): the application that claims the keyboard
// focus on the accessibility bus, and among several the one whose window is active. When that
// still names no single application, none is frontmost, so that nothing per-application applies.
// Any thread but the AT-SPI worker's may ask.
class WorkspaceAtspi final : public WorkspaceDesktopEntries
{
public:
    explicit WorkspaceAtspi(FocusAccessibilityAtspi& accessibility,
        QStringList applicationDirs = DesktopEntryIndex::standardApplicationDirs());

    bool isAvailable() const override;
    std::optional<ApplicationInfo> frontmostApplication() override;
    // The applications on the accessibility bus.
    QList<ApplicationInfo> runningApplications() override;

private:
    FocusAccessibilityAtspi& m_accessibility;
};
