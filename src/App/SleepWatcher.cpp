/*
 * Subscribes to logind's sleep signal once, at construction, and passes each change to the
 * matching callback if one is set at that moment.
 */
#include "App/SleepWatcher.h"

#include <QDBusConnection>

SleepWatcher::SleepWatcher(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    // A failed subscription returns false, so isWatching() then stays false.
    m_watching = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(prepareForSleep(bool)));
}

void SleepWatcher::prepareForSleep(bool sleeping)
{
    if (sleeping) {
        if (onWillSleep)
            onWillSleep();
    } else if (onDidWake) {
        onDidWake();
    }
}
