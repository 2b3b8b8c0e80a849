/*
 * Wraps the settings interface of the desktop portal: a blocking read and a subscription, both on
 * the caller's bus connection.
 */
#include "Platform/Session/SettingsPortal.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

namespace SettingsPortal {

std::optional<QVariant> read(QDBusConnection& bus, const QString& group, const QString& key)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    // Blocks the calling thread for up to 1000 ms; a timeout comes back as an error message and so
    // yields nothing below.
    const QDBusMessage answer = bus.call(call, QDBus::Block, 1000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    return unwrapped(answer.arguments().constFirst());
}

QVariant unwrapped(QVariant value)
{
    // Unwraps to whatever depth is found, so a plain value passes through unchanged and a doubly
    // wrapped 1 comes out as 1.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

void followChanges(QDBusConnection& bus, QObject* receiver, const char* slot)
{
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), receiver, slot);
}

} // namespace SettingsPortal
