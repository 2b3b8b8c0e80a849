#pragma once

#include "Platform/Permissions/DesktopSettings.h"

// GNOME's or KDE's settings application, whichever is installed.
class DesktopSettingsLinux final : public DesktopSettings
{
public:
    bool open(const QString& anchor) override;
};
