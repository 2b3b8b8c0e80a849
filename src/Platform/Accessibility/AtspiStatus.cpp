/*
 * Reads and switches on one D-Bus property, with a shared builder for the arguments that Get and
 * Set have in common.
 */
#include "Platform/Accessibility/AtspiStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

QDBusMessage propertyCall(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(AtspiStatus::busService),
        QString::fromLatin1(AtspiStatus::busPath), QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call << QString::fromLatin1(AtspiStatus::statusInterface) << QStringLiteral("IsEnabled");
    return call;
}

} // namespace

std::optional<bool> AtspiStatus::isEnabled(const QDBusConnection& bus, int timeoutMs)
{
    if (!bus.isConnected())
        return std::nullopt;
    // Blocks the calling thread. An error reply and a time-out both give an invalid reply, so
    // absent stays distinct from false.
    const QDBusReply<QDBusVariant> reply = bus.call(propertyCall(QStringLiteral("Get")), QDBus::Block, timeoutMs);
    if (!reply.isValid())
        return std::nullopt;
    return reply.value().variant().toBool();
}

void AtspiStatus::enable(const QDBusConnection& bus)
{
    QDBusMessage call = propertyCall(QStringLiteral("Set"));
    // Set expects its value wrapped as a variant, signature ssv; a bare bool would send ssb.
    call << QVariant::fromValue(QDBusVariant(true));
    bus.call(call, QDBus::NoBlock);
}
