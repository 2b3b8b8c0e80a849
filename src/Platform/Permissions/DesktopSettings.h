#pragma once

#include <QString>

// The desktop's settings application.
class DesktopSettings
{
public:
    virtual ~DesktopSettings() = default;

    // Opens the panel for a privacy anchor ("Privacy_Accessibility", "Privacy_Microphone").
    // False when no settings application with such a panel is known.
    virtual bool open(const QString& anchor) = 0;
};
