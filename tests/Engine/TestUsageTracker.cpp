/*
 * Tests how dictated words are counted, booked to local days and stored as a JSON ledger, with a
 * fake keychain behind the real write queue. record() changes the totals in memory at once and
 * leaves the storing to the queue, so a test calls waitForWrites() before it looks at the
 * keychain. Ledgers planted with set() do not count as writes, which lets writes() show exactly
 * what the tracker stored. The later tests cover unreadable ledgers and a keychain that is
 * unavailable, fails or answers slowly.
 */
#include "Engine/UsageTracker.h"
#include "Fakes/FakeKeychain.h"
#include "Fakes/ManualClock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Keychain/KeychainWriteQueue.h"
#include "support/Gate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

// Spelled out instead of taken from UsageTracker: if the names there changed, ledgers already
// stored would no longer be found, and these tests would fail.
const QString service = QStringLiteral("app.mirvane.usage");
const QString account = QStringLiteral("usage-ledger");

// A zone with a clock change, so that local days and UTC days differ.
QTimeZone berlin()
{
    return QTimeZone(QByteArrayLiteral("Europe/Berlin"));
}

// Takes local wall time. In June, Berlin is two hours ahead of UTC, so 12:00 here is 10:00 UTC.
QDateTime inBerlin(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), berlin());
}

} // namespace

class TestUsageTracker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without time zone data on the system the zone is invalid, and the day tests would fail for
    // reasons hard to see.
    void initTestCase() { QVERIFY(berlin().isValid()); }

    void init()
    {
        // The keychain comes first because the queue is built on it. Replacing it here is possible
        // only because cleanup() has already dropped the queue of the test before.
        m_keychain = std::make_unique<FakeKeychain>();
        m_writes = std::make_unique<KeychainWriteQueue>(*m_keychain);
        m_clock.set(inBerlin(2026, 6, 10, 12, 0));
    }

    // The queue has to go while its keychain still exists; otherwise the next init() would destroy
    // the keychain under a live queue.
    void cleanup() { m_writes.reset(); }

    // Words are whatever stands between runs of white space. A comma on its own therefore counts
    // as a word, and one attached to a word adds nothing.
    void wordCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("words");
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("separators only") << QStringLiteral("  \n\t\r\n ") << qint64(0);
        QTest::newRow("runs of separators") << QStringLiteral("hello   world\nagain") << qint64(3);
        QTest::newRow("single letter") << QStringLiteral(" a ") << qint64(1);
        QTest::newRow("punctuation alone") << QStringLiteral("well , ok") << qint64(3);
        QTest::newRow("punctuation attached") << QStringLiteral("well, ok") << qint64(2);
        QTest::newRow("no-break and ideographic spaces") << QStringLiteral("a\u00A0b\u3000c") << qint64(3);
        QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c\u0085d\u000Be") << qint64(5);
        QTest::newRow("zero-width space is no separator") << QStringLiteral("a\u200Bb") << qint64(1);
    }

    void wordCount()
    {
        QFETCH(QString, text);
        QFETCH(qint64, words);
        QCOMPARE(UsageTracker::wordCount(text), words);
    }

    // A blank transcript does not count as a dictation even though it lasted 3 seconds, and it
    // must not cause a write.
    void aTranscriptWithoutWordsBooksNothing()
    {
        UsageTracker tracker(*m_writes, m_clock, berlin());
        QCOMPARE(tracker.record(QStringLiteral(" \n\t "), 3.0), qint64(0));
        QCOMPARE(tracker.dictationCount(), qint64(0));
        QCOMPARE(tracker.lastSevenDays(), QList<qint64>(7, 0));
        QCOMPARE(m_keychain->writes(), 0);
    }

    // Durations of 0 and -1 mean that no time is known: those words count towards the total and
    // the day, but not towards timedWords or the seconds. So 5 + 7 + 4 gives 16 words, of which
    // only the last 4 are timed, over 2.5 seconds.
    void bookingAddsUpAndIsStored()
    {
        UsageTracker tracker(*m_writes, m_clock, berlin());
        QCOMPARE(tracker.record(QStringLiteral("one two three four five"), 0), qint64(5));
        QCOMPARE(tracker.allTimeSeconds(), 0.0);
        QCOMPARE(tracker.timedWords(), qint64(0));
        QCOMPARE(tracker.record(QStringLiteral("a b c d e f g"), -1), qint64(7));
        QCOMPARE(tracker.record(QStringLiteral("timed words count four"), 2.5), qint64(4));

        QCOMPARE(tracker.allTimeWords(), qint64(16));
        QCOMPARE(tracker.dictationCount(), qint64(3));
        QCOMPARE(tracker.allTimeSeconds(), 2.5);
        QCOMPARE(tracker.timedWords(), qint64(4));
        // The list ends with today. The parentheses around it are needed because the macro would
        // otherwise split its arguments at the commas inside the braces.
        QCOMPARE(tracker.lastSevenDays(), (QList<qint64> {0, 0, 0, 0, 0, 0, 16}));

        m_writes->waitForWrites();
        const QJsonObject stored = storedLedger();
        // Days are stored under their ISO date, and only days with words get a key; the zeros in
        // lastSevenDays() are filled in when it is asked.
        QCOMPARE(stored.value(QStringLiteral("days")).toObject(), (QJsonObject {{QStringLiteral("2026-06-10"), 16}}));
        QCOMPARE(stored.value(QStringLiteral("allTimeWords")).toInteger(), 16);
        QCOMPARE(stored.value(QStringLiteral("dictationCount")).toInteger(), 3);
        QCOMPARE(stored.value(QStringLiteral("allTimeSeconds")).toDouble(), 2.5);
        QCOMPARE(stored.value(QStringLiteral("timedWords")).toInteger(), 4);

        // A second tracker starts with no totals of its own, so these values must come from the
        // stored ledger.
        UsageTracker reopened(*m_writes, m_clock, berlin());
        QCOMPARE(reopened.allTimeWords(), qint64(16));
        QCOMPARE(reopened.dictationCount(), qint64(3));
        QCOMPARE(reopened.allTimeSeconds(), 2.5);
        QCOMPARE(reopened.lastSevenDays(), tracker.lastSevenDays());
    }

    void daysBeginAtLocalMidnight()
    {
        // 23:59:30 and 00:00:30 in Berlin are the same day in UTC.
        m_clock.set(inBerlin(2026, 6, 10, 23, 59, 30));
        UsageTracker tracker(*m_writes, m_clock, berlin());
        tracker.record(QStringLiteral("before midnight"), 1);
        m_clock.advance(60);
        tracker.record(QStringLiteral("after midnight here"), 1);
        // Two words fall on 10 June and three on 11 June. By UTC the times are 21:59:30 and
        // 22:00:30 on 10 June, and all five words would land on one day.
        QCOMPARE(tracker.lastSevenDays(), (QList<qint64> {0, 0, 0, 0, 0, 2, 3}));
        m_writes->waitForWrites();
        QCOMPARE(storedLedger().value(QStringLiteral("days")).toObject(),
            (QJsonObject {{QStringLiteral("2026-06-10"), 2}, {QStringLiteral("2026-06-11"), 3}}));
    }

    // Today and the 14 days before it are kept: on 20 June that reaches back to 6 June. The three
    // rows for that date differ only in the time of day, which must not move the limit.
    void pruningKeepsFifteenDays_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("oldestKept");
        QTest::addColumn<QString>("newestGone");
        QTest::newRow("midday") << inBerlin(2026, 6, 20, 12, 0) << QStringLiteral("2026-06-06")
                                << QStringLiteral("2026-06-05");
        QTest::newRow("just after midnight")
            << inBerlin(2026, 6, 20, 0, 5) << QStringLiteral("2026-06-06") << QStringLiteral("2026-06-05");
        QTest::newRow("just before midnight")
            << inBerlin(2026, 6, 20, 23, 55) << QStringLiteral("2026-06-06") << QStringLiteral("2026-06-05");
        // 14 days of 24 hours would reach back into 21 March.
        QTest::newRow("across the spring clock change")
            << inBerlin(2026, 4, 5, 0, 30) << QStringLiteral("2026-03-22") << QStringLiteral("2026-03-21");
        QTest::newRow("across the turn of the year")
            << inBerlin(2027, 1, 3, 9, 0) << QStringLiteral("2026-12-20") << QStringLiteral("2026-12-19");
    }

    void pruningKeepsFifteenDays()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, oldestKept);
        QFETCH(QString, newestGone);
        m_clock.set(now);
        // Four days go in: the two on either side of the limit, one long past and one far in the
        // future. The total of 10 is the sum of their words.
        const QString ledger = QStringLiteral(R"({"days":{"%1":1,"%2":2,"2020-01-01":3,"2099-01-01":4},)"
                                              R"("allTimeWords":10,"dictationCount":4})")
                                   .arg(oldestKept, newestGone);
        m_keychain->set(service, account, ledger.toUtf8());
        UsageTracker tracker(*m_writes, m_clock, berlin());
        // Reading never prunes.
        QCOMPARE(m_keychain->writes(), 0);
        // Booking is what prunes, so the old days disappear only with this write.
        tracker.record(QStringLiteral("today"), 1);
        m_writes->waitForWrites();
        const QJsonObject days = storedLedger().value(QStringLiteral("days")).toObject();
        QVERIFY(days.contains(oldestKept));
        QVERIFY(!days.contains(newestGone));
        QVERIFY(!days.contains(QStringLiteral("2020-01-01")));
        // A day ahead of the clock is not pruned; only the past side has a limit.
        QVERIFY(days.contains(QStringLiteral("2099-01-01")));
        // Left are the oldest day kept, the one in 2099 and today.
        QCOMPARE(days.size(), 3);
        // Pruning takes days out of the list but not words out of the total: 10 + 1 is 11,
        // although the two days dropped held 5 words.
        QCOMPARE(tracker.allTimeWords(), qint64(11));
    }

    // The window runs from 4 to 10 June. The 99 words of 3 June lie just before it and the 7 of 11
    // June just after it, and neither may show up; days without an entry read as 0.
    void lastSevenDays()
    {
        m_keychain->set(service, account,
            R"({"days":{"2026-06-10":30,"2026-06-09":10,"2026-06-04":5,"2026-06-03":99,"2026-06-11":7}})");
        UsageTracker tracker(*m_writes, m_clock, berlin());
        QCOMPARE(tracker.lastSevenDays(), (QList<qint64> {5, 0, 0, 0, 0, 10, 30}));
        QCOMPARE(UsageTracker(*m_writes, m_clock, QTimeZone(QByteArrayLiteral("UTC"))).lastSevenDays().size(), 7);
    }

    // Missing keys, nulls and unknown keys are accepted and read as 0 or ignored. A value of the
    // wrong type makes the whole ledger unreadable, so even a valid allTimeWords beside it reads
    // as 0.
    void loadingAStoredLedger_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<qint64>("allTimeWords");
        QTest::addColumn<qint64>("timedWords");
        QTest::addColumn<double>("seconds");
        QTest::newRow("complete") << QByteArray(
            R"({"days":{},"allTimeWords":40,"dictationCount":3,"allTimeSeconds":12.5,"timedWords":30})")
                                  << qint64(40) << qint64(30) << 12.5;
        QTest::newRow("no timedWords") << QByteArray(R"({"allTimeWords":40,"dictationCount":3,"allTimeSeconds":9})")
                                       << qint64(40) << qint64(0) << 9.0;
        QTest::newRow("nulls and unknown keys")
            << QByteArray(R"({"allTimeWords":8,"days":null,"streak":4})") << qint64(8) << qint64(0) << 0.0;
        QTest::newRow("a day holding text")
            << QByteArray(R"({"days":{"2026-06-10":"12"},"allTimeWords":12})") << qint64(0) << qint64(0) << 0.0;
        // Counts must be whole numbers: 12.5 is refused, not rounded to 12 or 13.
        QTest::newRow("fractional count") << QByteArray(R"({"allTimeWords":12.5})") << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("seconds as text") << QByteArray(R"({"allTimeWords":3,"allTimeSeconds":"2"})") << qint64(0)
                                         << qint64(0) << 0.0;
        QTest::newRow("array") << QByteArray("[1,2]") << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("not JSON") << QByteArray("\xff\xfe") << qint64(0) << qint64(0) << 0.0;
    }

    void loadingAStoredLedger()
    {
        QFETCH(QByteArray, stored);
        QFETCH(qint64, allTimeWords);
        QFETCH(qint64, timedWords);
        QFETCH(double, seconds);
        m_keychain->set(service, account, stored);
        UsageTracker tracker(*m_writes, m_clock, berlin());
        QCOMPARE(tracker.allTimeWords(), allTimeWords);
        QCOMPARE(tracker.timedWords(), timedWords);
        QCOMPARE(tracker.allTimeSeconds(), seconds);
        // Loading leaves the stored bytes as they are, also for the unreadable rows, so nothing is
        // lost while a tracker only reads.
        QCOMPARE(m_keychain->value(service, account), stored);
        QCOMPARE(m_keychain->writes(), 0);
    }

    // Something the tracker cannot read may still be of value, so the first booking copies it to
    // an account of its own and then starts a new ledger from zero.
    void anUnreadableLedgerIsKeptBeforeItIsReplaced()
    {
        const QByteArray unreadable = R"({"days":{"2026-06-09":"many"},"allTimeWords":5000})";
        m_keychain->set(service, account, unreadable);
        UsageTracker tracker(*m_writes, m_clock, berlin());
        QCOMPARE(tracker.allTimeWords(), qint64(0));
        LogCapture log;
        tracker.record(QStringLiteral("fresh start"), 1);
        m_writes->waitForWrites();

        // The suffix is the clock's local time, 12:00:00 on 10 June; in UTC it would end in
        // 100000.
        const QString kept = QStringLiteral("usage-ledger.corrupt-20260610-120000");
        QCOMPARE(m_keychain->value(service, kept), unreadable);
        QVERIFY(log.contains(kept));
        // Only the two words of "fresh start" count; the 5000 in the unreadable ledger are not
        // carried over.
        QCOMPARE(storedLedger().value(QStringLiteral("allTimeWords")).toInteger(), 2);

        // Kept once: the next booking only replaces the new ledger.
        tracker.record(QStringLiteral("again"), 1);
        m_writes->waitForWrites();
        // Three writes in all: the kept copy, the first new ledger and the one for "again".
        QCOMPARE(m_keychain->writes(), 3);
        QCOMPARE(m_keychain->value(service, kept), unreadable);

        // A second unreadable ledger in the same second does not replace the first kept one.
        m_keychain->set(service, account, "{");
        // The clock has not moved since the first copy, so both want the same name, and the later
        // one gets "-2" added.
        UsageTracker another(*m_writes, m_clock, berlin());
        another.record(QStringLiteral("word"), 1);
        m_writes->waitForWrites();
        QCOMPARE(m_keychain->value(service, kept), unreadable);
        QCOMPARE(m_keychain->value(service, kept + QStringLiteral("-2")), QByteArray("{"));
    }

    // An unavailable keychain is not the same as an empty one. Booking from zero would later
    // overwrite the 900 words stored there, so the tracker books nothing until it has read the
    // ledger.
    void anUnavailableKeychainBooksNothing()
    {
        const QByteArray ledger = R"({"days":{"2026-06-10":100},"allTimeWords":900,"dictationCount":40})";
        m_keychain->set(service, account, ledger);
        m_keychain->setAvailable(false);
        UsageTracker tracker(*m_writes, m_clock, berlin());
        {
            LogCapture log;
            // The return value is the number of words in the text, not a sign of success: it is 3
            // although nothing is booked.
            QCOMPARE(tracker.record(QStringLiteral("three more words"), 2), qint64(3));
            QVERIFY(log.contains(QStringLiteral("usage not booked: the keychain is unavailable")));
        }
        QCOMPARE(tracker.allTimeWords(), qint64(0));
        QCOMPARE(tracker.dictationCount(), qint64(0));
        QCOMPARE(m_keychain->writes(), 0);

        // Once the keychain answers, the stored ledger is read before anything is booked.
        m_keychain->setAvailable(true);
        tracker.record(QStringLiteral("two words"), 2);
        // 900 stored plus the 2 just booked. The 3 words from the time without a keychain are not
        // made up for.
        QCOMPARE(tracker.allTimeWords(), qint64(902));
        QCOMPARE(tracker.dictationCount(), qint64(41));
        QCOMPARE(tracker.lastSevenDays().last(), qint64(102));
        m_writes->waitForWrites();
        QCOMPARE(storedLedger().value(QStringLiteral("allTimeWords")).toInteger(), 902);
    }

    // Here the ledger was read before the keychain went away, so booking goes on in memory. Each
    // write carries the complete totals, so the next one that succeeds also brings in what the
    // failed one missed.
    void aFailedWriteKeepsTheBookingInMemory()
    {
        UsageTracker tracker(*m_writes, m_clock, berlin());
        tracker.record(QStringLiteral("one"), 1);
        m_keychain->setAvailable(false);
        {
            LogCapture log;
            tracker.record(QStringLiteral("two words"), 1);
            m_writes->waitForWrites();
            QVERIFY(log.contains(QStringLiteral("could not save the usage ledger")));
        }
        QCOMPARE(tracker.allTimeWords(), qint64(3));
        m_keychain->setAvailable(true);
        tracker.record(QStringLiteral("three more words"), 1);
        m_writes->waitForWrites();
        // 1 + 2 + 3 words from three dictations, including the one whose own write failed.
        QCOMPARE(storedLedger().value(QStringLiteral("allTimeWords")).toInteger(), 6);
        QCOMPARE(storedLedger().value(QStringLiteral("dictationCount")).toInteger(), 3);
    }

    // record() must return while the keychain is still busy, so that a slow keyring does not hold
    // up a dictation.
    void aSlowKeychainDoesNotHoldTheBooking()
    {
        Gate keychainAnswers;
        m_keychain->beforeWrite = [&keychainAnswers] { keychainAnswers.pass(); };
        UsageTracker tracker(*m_writes, m_clock, berlin());
        // A failed check returns from the function at once. Without this guard the queue would
        // stay blocked at the gate, and the waits that follow would not end. It is declared after
        // the gate and the tracker, so it runs before either is destroyed.
        const auto answerBeforeTheGateGoes = qScopeGuard([this, &keychainAnswers] {
            keychainAnswers.open();
            m_writes->waitForWrites();
        });
        QCOMPARE(tracker.record(QStringLiteral("first words"), 1), qint64(2));
        // The first write is under way, so the second cannot be folded into it.
        QTRY_COMPARE(keychainAnswers.waiting(), 1);
        QCOMPARE(tracker.record(QStringLiteral("and three more"), 1), qint64(3));
        QCOMPARE(tracker.allTimeWords(), qint64(5));
        // Both bookings have returned and are in the totals, while not one write has been
        // completed.
        QCOMPARE(m_keychain->writes(), 0);

        keychainAnswers.open();
        m_writes->waitForWrites();
        QCOMPARE(m_keychain->writes(), 2);
        QCOMPARE(storedLedger().value(QStringLiteral("allTimeWords")).toInteger(), 5);
        QCOMPARE(storedLedger().value(QStringLiteral("dictationCount")).toInteger(), 2);
    }

private:
    // Reads the fake directly, past the queue, so callers wait for the writes first. A missing or
    // broken ledger gives an empty object, whose values read as 0.
    QJsonObject storedLedger() const { return QJsonDocument::fromJson(m_keychain->value(service, account)).object(); }

    // Declared before the queue so that it is destroyed after it.
    std::unique_ptr<FakeKeychain> m_keychain;
    std::unique_ptr<KeychainWriteQueue> m_writes;
    ManualClock m_clock;
};

QTEST_GUILESS_MAIN(TestUsageTracker)
#include "TestUsageTracker.moc"
