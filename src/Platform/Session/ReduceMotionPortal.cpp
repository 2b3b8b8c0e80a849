#include "Platform/Session/ReduceMotionPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <optional>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");

// The portal wraps the value once more than its signature says.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Animations off: GNOME's switch false, or KDE's speed factor 0.
bool isOff(const QString& group, const QVariant& value)
{
    if (group == gnomeGroup)
        return !value.toBool();
    return value.toDouble() == 0;
}

std::optional<QVariant> read(QDBusConnection& bus, const QString& group, const QString& key)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    const QDBusMessage answer = bus.call(call, QDBus::Block, 1000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    return unwrapped(answer.arguments().constFirst());
}

} // namespace

ReduceMotionPortal::ReduceMotionPortal(QObject* parent)
    : ReduceMotion(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (const auto value = read(bus, gnomeGroup, gnomeKey))
        m_gnomeOff = isOff(gnomeGroup, *value);
    if (const auto value = read(bus, kdeGroup, kdeKey))
        m_kdeOff = isOff(kdeGroup, *value);
    // D-Bus signals are only connected by slot name.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void ReduceMotionPortal::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    const bool before = isOn();
    if (group == gnomeGroup && key == gnomeKey)
        m_gnomeOff = isOff(group, unwrapped(value.variant()));
    else if (group == kdeGroup && key == kdeKey)
        m_kdeOff = isOff(group, unwrapped(value.variant()));
    else
        return;
    if (isOn() != before)
        Q_EMIT changed();
}
