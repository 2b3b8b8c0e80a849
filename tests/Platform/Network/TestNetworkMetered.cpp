/*
 * Checks how the metered state that NetworkManager publishes on D-Bus is turned into a yes or no.
 * Each row may put a fake service with one property value on a private bus, asks the question from
 * a second thread while the test's own thread serves the bus, and then takes the fake away so that
 * the next row starts without it.
 */
#include "Platform/Network/NetworkMetered.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QTest>

#include <future>
#include <memory>

namespace {

// NetworkManager's root object, as far as the metered check reads it.
class FakeNetworkManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint Metered READ metered)

public:
    explicit FakeNetworkManager(uint metered)
        : m_metered(metered)
    {
    }
    uint metered() const { return m_metered; }

private:
    uint m_metered;
};

} // namespace

class TestNetworkMetered : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One bus for the whole test: connection names are the process's, one per bus.
    void initTestCase()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY(!m_bus->address().isEmpty());
    }

    void meteredAsNetworkManagerSaysIt_data()
    {
        QTest::addColumn<int>("metered");
        QTest::addColumn<bool>("expected");
        // Unknown counts as not metered, and the guessed values count as much as the certain ones:
        // 1 and 3 give true, 2 and 4 give false.
        QTest::newRow("unknown") << 0 << false;
        QTest::newRow("yes") << 1 << true;
        QTest::newRow("no") << 2 << false;
        QTest::newRow("guessed yes") << 3 << true;
        QTest::newRow("guessed no") << 4 << false;
        // Not a property value: a negative number tells the test to register nothing.
        QTest::newRow("no NetworkManager on the bus") << -1 << false;
    }
    void meteredAsNetworkManagerSaysIt()
    {
        QFETCH(int, metered);
        QFETCH(bool, expected);
        QDBusConnection service = m_bus->client();
        FakeNetworkManager manager(metered < 0 ? 0 : uint(metered));
        if (metered >= 0) {
            // The object goes up before the service name, so whoever finds the name also finds the
            // object.
            QVERIFY(service.registerObject(
                QStringLiteral("/org/freedesktop/NetworkManager"), &manager, QDBusConnection::ExportAllProperties));
            QVERIFY(service.registerService(QStringLiteral("org.freedesktop.NetworkManager")));
        }
        const QDBusConnection client = m_bus->client();
        // The check blocks; the fake answers from this thread's event loop meanwhile.
        std::future<bool> answer = std::async(std::launch::async, [&] { return NetworkMetered::isMetered(client); });
        // A wait of zero seconds only looks at the state, which leaves this thread free to handle
        // events between looks.
        QVERIFY(QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        QCOMPARE(answer.get(), expected);
        service.unregisterService(QStringLiteral("org.freedesktop.NetworkManager"));
        service.unregisterObject(QStringLiteral("/org/freedesktop/NetworkManager"));
    }

private:
    std::unique_ptr<PrivateBus> m_bus;
};

QTEST_GUILESS_MAIN(TestNetworkMetered)
#include "TestNetworkMetered.moc"
