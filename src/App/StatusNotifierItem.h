#pragma once

#include "App/StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class DBusMenuExporter;
class QDBusServiceWatcher;
class QMenu;

// The status item as a StatusNotifierItem, the tray of KDE Plasma, GNOME's AppIndicator
// extension and most Wayland panels: the host looks the icon up by name in the icon theme
// folder the item names (and its own theme), and draws the pixels where it cannot find it.
// The menu is the host's own, fed over com.canonical.dbusmenu.
class StatusNotifierItem final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<StatusNotifierTypes::IconPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(QList<StatusNotifierTypes::IconPixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(QList<StatusNotifierTypes::IconPixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(StatusNotifierTypes::ToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    // `iconThemePath` is a folder laid out as /usr/share/icons (hicolor/…) that holds the names
    // given to setIcon.
    StatusNotifierItem(QMenu& menu, const QString& iconThemePath, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether the session has a StatusNotifierWatcher with a host that shows items.
    static bool hostAvailable(const QDBusConnection& bus);

    // Registers with the watcher, now and whenever a watcher appears again (a restarted panel).
    void show();
    // The icon's theme name and its pixels, for hosts that find no icon of that name.
    void setIcon(const QString& name, const QIcon& pixels);
    void setToolTip(const QString& text);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("mirvane"); }
    QString title() const { return QStringLiteral("Mirvane"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return m_iconThemePath; }
    QString iconName() const { return m_iconName; }
    QList<StatusNotifierTypes::IconPixmap> iconPixmap() const { return m_pixmaps; }
    QString emptyName() const { return {}; }
    QList<StatusNotifierTypes::IconPixmap> noPixmaps() const { return {}; }
    StatusNotifierTypes::ToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const;

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    // A primary click on the icon.
    void activated();

    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();

private:
    void registerWithWatcher();

    QMenu& m_menu;
    QDBusConnection m_bus;
    QString m_serviceName;
    QString m_iconThemePath;
    QString m_iconName;
    QList<StatusNotifierTypes::IconPixmap> m_pixmaps;
    QString m_toolTip;
    std::unique_ptr<DBusMenuExporter> m_menuExporter;
    QDBusServiceWatcher* m_watcherWatch = nullptr;
};
