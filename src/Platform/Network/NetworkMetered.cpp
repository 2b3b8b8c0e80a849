/*
 * Asks NetworkManager over the system bus for one property and reduces its five states to yes or
 * no; a failed call, an unknown state and a guessed no all read as not metered.
 */
#include "Platform/Network/NetworkMetered.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace NetworkMetered {

namespace {

// NMMetered: unknown 0, yes 1, no 2, guess-yes 3, guess-no 4.
constexpr uint kYes = 1;
constexpr uint kGuessYes = 3;

} // namespace

bool isMetered(const QDBusConnection& systemBus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"),
        QStringLiteral("/org/freedesktop/NetworkManager"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("Metered");
    // Blocks the calling thread for up to 2000 ms.
    const QDBusMessage reply = systemBus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Properties.Get wraps its answer in a variant, hence the two steps to the number.
    const uint value = reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
    return value == kYes || value == kGuessYes;
}

} // namespace NetworkMetered
