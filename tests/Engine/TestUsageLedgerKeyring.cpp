/*
 * Runs the usage tracker through the write queue against the Secret Service instead of a fake. The
 * tests write and delete the ledger under the tracker's own service and account, so they refuse to
 * start outside a private desktop session. init() and cleanup() both empty the two items used.
 */
#include "Engine/UsageTracker.h"
#include "Fakes/ManualClock.h"
#include "Platform/Keychain/KeychainWriteQueue.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "support/PrivateDesktopSession.h"

#include <QTest>

// The usage ledger in the desktop's real keyring.
class TestUsageLedgerKeyring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // When this fails, Qt Test runs none of the test functions, so a user's own ledger is not
    // touched.
    void initTestCase()
    {
        QVERIFY2(PrivateDesktopSession::isActive(), PrivateDesktopSession::kRefusal);
        QVERIFY(m_keychain.isAvailable());
    }

    void init()
    {
        // The round trip moves the clock on by a day, and the account name in m_kept is right only
        // for m_start.
        m_clock.set(m_start);
        cleanup();
    }

    void cleanup()
    {
        QVERIFY(m_ledger.remove());
        QVERIFY(m_kept.remove());
    }

    void ledgerRoundTrips()
    {
        {
            UsageTracker tracker(m_writes, m_clock, m_zone);
            QCOMPARE(tracker.allTimeWords(), qint64(0));
            tracker.record(QStringLiteral("words through the keyring"), 1.5);
            // Exactly one day later, because the zone is UTC. Each text has four words, giving 8
            // in all, but the second has a duration of 0, so only 4 count as timed.
            m_clock.advance(24 * 3600);
            tracker.record(QStringLiteral("and a day later"), 0);
        }
        // Reads through the queue come after its writes.
        UsageTracker reopened(m_writes, m_clock, m_zone);
        QCOMPARE(reopened.allTimeWords(), qint64(8));
        QCOMPARE(reopened.dictationCount(), qint64(2));
        QCOMPARE(reopened.allTimeSeconds(), 1.5);
        QCOMPARE(reopened.timedWords(), qint64(4));
        QCOMPARE(reopened.lastSevenDays(), (QList<qint64> {0, 0, 0, 0, 0, 4, 4}));
    }

    void unreadableLedgerIsKeptInTheKeyring()
    {
        QVERIFY(m_ledger.write("not a ledger"));
        UsageTracker tracker(m_writes, m_clock, m_zone);
        tracker.record(QStringLiteral("hello"), 1);
        // m_kept reads the keychain directly and not through the queue, so the writes have to be
        // finished first.
        m_writes.waitForWrites();
        QCOMPARE(m_kept.read().data, QByteArray("not a ledger"));
        QCOMPARE(UsageTracker(m_writes, m_clock, m_zone).allTimeWords(), qint64(1));
    }

private:
    SecretServiceKeychain m_keychain;
    // Built on m_keychain and declared after it, so that the queue is destroyed first.
    KeychainWriteQueue m_writes {m_keychain};
    const QDateTime m_start {QDate(2026, 6, 1), QTime(9, 30), Qt::UTC};
    ManualClock m_clock {m_start};
    QTimeZone m_zone {QTimeZone::utc()};
    KeychainItem m_ledger {m_keychain, UsageTracker::keychainService, UsageTracker::keychainAccount};
    // The suffix is m_start written as date and time: 1 June 2026, 09:30:00 becomes
    // 20260601-093000.
    KeychainItem m_kept {
        m_keychain, UsageTracker::keychainService, QStringLiteral("usage-ledger.corrupt-20260601-093000")};
};

QTEST_GUILESS_MAIN(TestUsageLedgerKeyring)
#include "TestUsageLedgerKeyring.moc"
