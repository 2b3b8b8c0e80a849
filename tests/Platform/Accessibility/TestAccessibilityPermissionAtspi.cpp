/*
 * Starts a private message bus and checks over real connections that a change of the accessibility
 * status counts only when it comes from the owner of the accessibility bus's name, and that
 * without such an owner nothing is trusted. One connection owns the name, one forges the signal
 * and one observes. The tests share the daemon and the address that initTestCase() sets up.
 */
#include "Platform/Accessibility/AccessibilityPermissionAtspi.h"

#include "Fakes/FakeEventTaps.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QtTest>

namespace {

// Counts every status signal that reaches a connection, whoever sent it.
class SignalCounter : public QObject
{
    Q_OBJECT

public:
    int count = 0;

public Q_SLOTS:
    void arrived(const QDBusMessage&) { ++count; }
};

QDBusMessage statusChanged()
{
    // The arguments follow the PropertiesChanged signature: interface name, changed values, then
    // the names of invalidated properties, of which there are none here.
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(AccessibilityPermissionAtspi::busPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    QVariantMap changed {{QStringLiteral("IsEnabled"), true}};
    signal << QString::fromLatin1(AccessibilityPermissionAtspi::statusInterface) << changed << QStringList();
    return signal;
}

} // namespace

class TestAccessibilityPermissionAtspi : public QObject
{
    Q_OBJECT

private:
    QProcess m_bus;
    QString m_address;

private Q_SLOTS:
    void initTestCase()
    {
        // A private bus, so that the test can own the accessibility bus's name itself.
        m_bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--address=unix:tmpdir=%1").arg(QDir::tempPath()), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted());
        // The daemon prints its address to standard output. One read may bring only part of the
        // line, so this waits until a whole line is there, and fails if nothing comes within ten
        // seconds.
        while (!m_bus.canReadLine())
            QVERIFY(m_bus.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase()
    {
        // The daemon was started with --nofork, so it is this very process and the kill reaches
        // it.
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void onlyTheBusOwnerIsBelieved()
    {
        // Each connection needs a name of its own: connectToBus() returns the existing connection
        // when a name is used again, and the owner and the forger would then be one sender.
        QDBusConnection owner = QDBusConnection::connectToBus(m_address, QStringLiteral("owner"));
        QDBusConnection forger = QDBusConnection::connectToBus(m_address, QStringLiteral("forger"));
        QDBusConnection observer = QDBusConnection::connectToBus(m_address, QStringLiteral("observer"));
        QVERIFY(owner.isConnected() && forger.isConnected() && observer.isConnected());
        QVERIFY(owner.registerService(QString::fromLatin1(AccessibilityPermissionAtspi::busService)));

        FakeEventTaps taps;
        AccessibilityPermissionAtspi permission(taps, observer);
        int changes = 0;
        permission.observeChanges([&] { ++changes; });
        SignalCounter counter;
        // The empty service name matches every sender, so the counter also sees the signals that
        // the permission ignores.
        QVERIFY(observer.connect(QString(), QString::fromLatin1(AccessibilityPermissionAtspi::busPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), &counter,
            SLOT(arrived(QDBusMessage))));
        // Both connections' match rules are in place once this round trip returns.
        observer.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"));

        QVERIFY(forger.send(statusChanged()));
        // The bus has handled the forged signal before the owner sends its own.
        forger.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"));
        QVERIFY(owner.send(statusChanged()));
        // Once the counter reads 2, both signals have reached the observer, so one change means
        // that the other signal was ignored and is not merely late.
        QTRY_COMPARE(counter.count, 2);
        QCOMPARE(changes, 1);

        // After the owner gives the name up, nobody speaks for the setting.
        QVERIFY(owner.unregisterService(QString::fromLatin1(AccessibilityPermissionAtspi::busService)));
        // Same connection and same signal as before, only without the name: the counter goes to 3
        // and the changes stay at 1.
        QVERIFY(owner.send(statusChanged()));
        QTRY_COMPARE(counter.count, 3);
        QCOMPARE(changes, 1);
    }

    void notTrustedWithoutTheBus()
    {
        // This connection works, but no connection of the test holds the accessibility bus's name
        // any more.
        QDBusConnection observer = QDBusConnection::connectToBus(m_address, QStringLiteral("untrusted"));
        FakeEventTaps taps;
        AccessibilityPermissionAtspi permission(taps, observer);
        QVERIFY(!permission.isTrusted());
    }
};

QTEST_GUILESS_MAIN(TestAccessibilityPermissionAtspi)
#include "TestAccessibilityPermissionAtspi.moc"
