#pragma once

#include "Platform/Windows/ApplicationInfo.h"

#include <QList>
#include <QString>

#include <optional>

// The desktop's applications: which one is in front, which ones run and which ones are installed.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // Whether the window system can be asked at all.
    virtual bool isAvailable() const = 0;
    // The application of the active window; absent when no window is active.
    virtual std::optional<ApplicationInfo> frontmostApplication() = 0;
    // The applications of the window manager's client windows (ordinary and dialog windows,
    // not docks, panels or the desktop), in the window manager's order, one per window.
    virtual QList<ApplicationInfo> runningApplications() = 0;
    // Whether a desktop entry with this id is installed (and not hidden).
    virtual bool isApplicationInstalled(const QString& desktopId) = 0;
    // The installed entry's Icon= (a theme name or an absolute path); empty when it is not
    // installed or names none.
    virtual QString applicationIcon(const QString& desktopId) = 0;
    // The applications the desktop's menus list, as desktop id and name.
    virtual QList<std::pair<QString, QString>> installedApplications() = 0;
};
