#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

// What the writing-style page asks of the desktop's applications.
class DesktopApplications
{
public:
    struct Running
    {
        std::optional<QString> desktopId;
        std::optional<QString> name;
        // An ordinary application with windows (not a panel, dock or background service).
        bool isRegular = true;
    };

    virtual ~DesktopApplications() = default;

    // Whether a desktop entry with this id is installed.
    virtual bool isInstalled(const QString& desktopId) = 0;
    // The entry's icon; a null icon when it is not installed or has none.
    virtual QIcon icon(const QString& desktopId) = 0;
    // In the window manager's order.
    virtual QList<Running> runningApplications() = 0;
    // The applications the desktop's menus list, as desktop id and name.
    virtual QList<std::pair<QString, QString>> installedApplications() = 0;
    // This program's own desktop id.
    virtual std::optional<QString> ownDesktopId() const = 0;
};
