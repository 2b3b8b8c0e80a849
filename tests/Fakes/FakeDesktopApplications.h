/*
 * Answers every look-up from public containers that the test fills, and counts isInstalled() and
 * icon() calls separately for each desktop id.
 */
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
        // The first look-up of an id inserts a zero and makes it 1; ids that are not installed are
        // counted too.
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
    QList<std::pair<QString, QString>> installedApplications() override
    {
        QList<std::pair<QString, QString>> listed;
        // A QSet has no fixed order, so callers can't rely on the order of this list.
        for (const QString& id : std::as_const(installed))
            listed.append({id, names.value(id, id)});
        return listed;
    }
    std::optional<QString> ownDesktopId() const override { return ownId; }

    QSet<QString> installed;
    // Menu names of installed applications; the id where none is set.
    QHash<QString, QString> names;
    // Independent of `installed`: an application can run without being listed there.
    QList<Running> running;
    std::optional<QString> ownId;
    QHash<QString, int> installedLookups;
    QHash<QString, int> iconLookups;
};
