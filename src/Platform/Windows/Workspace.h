#pragma once

#include "Platform/Windows/ApplicationInfo.h"

#include <QString>

#include <optional>

// The desktop's applications: which one is in front and which ones are installed.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // Whether the window system can be asked at all.
    virtual bool isAvailable() const = 0;
    // The application of the active window; absent when no window is active.
    virtual std::optional<ApplicationInfo> frontmostApplication() = 0;
    // Whether a desktop entry with this id is installed (and not hidden).
    virtual bool isApplicationInstalled(const QString& desktopId) = 0;
};
