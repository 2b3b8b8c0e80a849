#pragma once

#include "Platform/Permissions/DesktopSettings.h"

#include <QStringList>

// Records the panels it was asked to open; `known` false means no settings application.
class FakeDesktopSettings final : public DesktopSettings
{
public:
    bool open(const QString& anchor) override
    {
        opened.append(anchor);
        return known;
    }

    bool known = true;
    QStringList opened;
};
