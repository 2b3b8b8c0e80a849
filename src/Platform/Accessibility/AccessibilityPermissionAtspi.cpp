#include "Platform/Accessibility/AccessibilityPermissionAtspi.h"

#include "Platform/Accessibility/AtspiStatus.h"
#include "Platform/Events/EventTaps.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

AccessibilityPermissionAtspi::AccessibilityPermissionAtspi(EventTaps& taps, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_taps(taps)
    , m_bus(std::move(bus))
{
}

bool AccessibilityPermissionAtspi::isTrusted() const
{
    if (!m_taps.isAvailable())
        return false;
    return AtspiStatus::isEnabled(m_bus, 2000).value_or(false);
}

void AccessibilityPermissionAtspi::prompt()
{
    AtspiStatus::enable(m_bus);
}

void AccessibilityPermissionAtspi::observeChanges(std::function<void()> handler)
{
    m_handler = std::move(handler);
    if (m_connected)
        return;
    // QtDBus has no function-pointer form for bus signals.
    m_connected = m_bus.connect(QString::fromLatin1(busService), QString::fromLatin1(busPath), propertiesInterface,
        QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged(QDBusMessage)));
}

void AccessibilityPermissionAtspi::propertiesChanged(const QDBusMessage& message)
{
    // Any client may emit a signal with this path and interface; only the bus launcher that
    // owns the accessibility bus's name speaks for the setting.
    const QString owner = m_bus.interface()->serviceOwner(QString::fromLatin1(busService)).value();
    if (owner.isEmpty() || message.service() != owner)
        return;
    const QList<QVariant> arguments = message.arguments();
    if (arguments.isEmpty() || arguments.first().toString() != QString::fromLatin1(statusInterface))
        return;
    if (m_handler)
        m_handler();
}
