/*
 * Puts the status icon on the session bus: show() exports the menu and this object, claims a bus
 * name built from the process id and announces that name to the watcher. From then on the host
 * reads the properties itself; setIcon and setToolTip store the new value first and then emit a
 * signal, so that a host reading it again gets the new one. Clicks come back as calls to the
 * scriptable slots.
 */
#include "App/StatusNotifierItem.h"

#include "App/DBusMenuExporter.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QMenu>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");

} // namespace

StatusNotifierItem::StatusNotifierItem(QMenu& menu, const QString& iconThemePath, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_bus(QDBusConnection::sessionBus())
    , m_serviceName(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid()))
    , m_iconThemePath(iconThemePath)
{
    StatusNotifierTypes::registerTypes();
}

StatusNotifierItem::~StatusNotifierItem()
{
    // The session connection is shared and outlives this object, so the name would stay claimed if
    // it were not given back here.
    m_bus.unregisterObject(itemPath);
    m_bus.unregisterService(m_serviceName);
}

bool StatusNotifierItem::hostAvailable(const QDBusConnection& bus)
{
    // The connection is tested first because interface() is null on one that is not open.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcherService))
        return false;
    QDBusInterface watcher(watcherService, watcherPath, watcherService, bus);
    // A property that cannot be read gives an invalid variant, which toBool turns into false.
    return watcher.property("IsStatusNotifierHostRegistered").toBool();
}

void StatusNotifierItem::show()
{
    // The exporter doubles as the mark that show() has already run.
    if (m_menuExporter)
        return;
    m_menuExporter = std::make_unique<DBusMenuExporter>(m_menu, m_bus, menuPath);
    // The object goes on the bus before the name is announced, so a host that reacts at once finds
    // it there.
    m_bus.registerObject(itemPath, this,
        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals
            | QDBusConnection::ExportAllProperties);
    m_bus.registerService(m_serviceName);
    m_watcherWatch = new QDBusServiceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_watcherWatch, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierItem::registerWithWatcher);
    // The watch reports only later registrations; a watcher that is already running is told here.
    registerWithWatcher();
}

void StatusNotifierItem::setIcon(const QString& name, const QIcon& pixels)
{
    m_iconName = name;
    m_pixmaps.clear();
    // One pixmap for each size the icon reports; a null icon reports none and leaves the list
    // empty.
    for (const QSize& size : pixels.availableSizes())
        m_pixmaps.append(StatusNotifierTypes::IconPixmap::fromImage(pixels.pixmap(size).toImage()));
    Q_EMIT NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& text)
{
    m_toolTip = text;
    Q_EMIT NewToolTip();
}

StatusNotifierTypes::ToolTip StatusNotifierItem::toolTip() const
{
    return {{}, {}, m_toolTip, {}};
}

QDBusObjectPath StatusNotifierItem::menu() const
{
    return QDBusObjectPath(menuPath);
}

void StatusNotifierItem::Activate(int, int)
{
    Q_EMIT activated();
}

void StatusNotifierItem::SecondaryActivate(int, int)
{
}

void StatusNotifierItem::ContextMenu(int x, int y)
{
    // Only hosts that do not read the exported menu ask for this one.
    m_menu.popup(QPoint(x, y));
}

void StatusNotifierItem::Scroll(int, const QString&)
{
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusInterface watcher(watcherService, watcherPath, watcherService, m_bus);
    // The reply is not waited for. With no watcher running the call simply fails, and the service
    // watch leads back here when one appears.
    watcher.asyncCall(QStringLiteral("RegisterStatusNotifierItem"), m_serviceName);
}
