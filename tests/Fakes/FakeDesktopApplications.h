#pragma once

#include "UI/DesktopApplications.h"

#include <QHash>
#include <QSet>

// Installed and running applications the test sets; counts every look-up.
class FakeDesktopApplications final : public DesktopApplications
{
public:
    bool isInstalled(const QString& desktopId) override
    {
        ++installedLookups[desktopId];
        return installed.contains(desktopId);
    }
    QIcon icon(const QString& desktopId) override
    {
        ++iconLookups[desktopId];
        return installed.contains(desktopId) ? QIcon(QStringLiteral("/usr/share/icons/%1.png").arg(desktopId))
                                             : QIcon();
    }
    QList<Running> runningApplications() override { return running; }
    std::optional<QString> ownDesktopId() const override { return ownId; }

    QSet<QString> installed;
    QList<Running> running;
    std::optional<QString> ownId;
    QHash<QString, int> installedLookups;
    QHash<QString, int> iconLookups;
};
