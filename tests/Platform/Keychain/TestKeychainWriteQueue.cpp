#include "Platform/Keychain/KeychainWriteQueue.h"

#include "Fakes/FakeKeychain.h"
#include "Platform/Foundation/Log.h"
#include "support/Gate.h"

#include <QScopeGuard>
#include <QTest>

#include <thread>

namespace {

const QString service = QStringLiteral("app.mirvane.test");

using Written = QList<QPair<QString, QByteArray>>;

} // namespace

class TestKeychainWriteQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // While the keychain is busy with one write, the next ones wait in order; a second value for an
    // item still waiting replaces the first, and nothing queued after a job of several calls is
    // folded into a write before it.
    void writesKeepTheirOrderAndOnlyTheNewestValueWaits()
    {
        FakeKeychain keychain;
        Gate keychainAnswers;
        keychain.beforeWrite = [&keychainAnswers] { keychainAnswers.pass(); };
        KeychainWriteQueue writes(keychain);
        const auto release = qScopeGuard([&] {
            keychainAnswers.open();
            writes.waitForWrites();
        });
        const KeychainItem ledger(keychain, service, QStringLiteral("ledger"));
        const KeychainItem state(keychain, service, QStringLiteral("state"));

        writes.write(ledger, "1");
        QTRY_COMPARE(keychainAnswers.waiting(), 1);
        writes.write(state, "a");
        writes.write(ledger, "2");
        writes.write(state, "b");
        writes.write(ledger, "3");
        writes.async([&state] { state.write("c"); });
        writes.write(ledger, "4");
        QCOMPARE(keychain.writes(), 0);

        keychainAnswers.open();
        writes.waitForWrites();
        const Written expected {{QStringLiteral("ledger"), "1"}, {QStringLiteral("state"), "b"},
            {QStringLiteral("ledger"), "3"}, {QStringLiteral("state"), "c"}, {QStringLiteral("ledger"), "4"}};
        QCOMPARE(keychain.written(), expected);
    }

    // A read through the queue waits for the writes queued before it.
    void readsSeeTheNewestValue()
    {
        FakeKeychain keychain;
        Gate keychainAnswers;
        keychain.beforeWrite = [&keychainAnswers] { keychainAnswers.pass(); };
        KeychainWriteQueue writes(keychain);
        const KeychainItem ledger(keychain, service, QStringLiteral("ledger"));
        keychain.set(service, ledger.account(), "old");

        writes.write(ledger, "new");
        QTRY_COMPARE(keychainAnswers.waiting(), 1);
        KeychainRead read;
        std::thread reader([&] { read = writes.read(ledger); });
        keychainAnswers.open();
        reader.join();
        QVERIFY(read.isFound());
        QCOMPARE(read.data, QByteArray("new"));
    }

    void aFailedWriteIsReported()
    {
        FakeKeychain keychain;
        keychain.setAvailable(false);
        KeychainWriteQueue writes(keychain);
        QString reason;
        writes.write(KeychainItem(keychain, service, QStringLiteral("ledger")), "1",
            [&reason](const QString& error) { reason = error; });
        writes.waitForWrites();
        QCOMPARE(reason, QStringLiteral("fake keychain is unavailable"));
    }

    // What is queued at the end is written before the queue goes, however it ends.
    void nothingQueuedIsLostAtTheEnd_data()
    {
        QTest::addColumn<bool>("finishFirst");
        QTest::newRow("finished without a deadline") << true;
        QTest::newRow("destroyed") << false;
    }

    void nothingQueuedIsLostAtTheEnd()
    {
        QFETCH(bool, finishFirst);
        FakeKeychain keychain;
        {
            KeychainWriteQueue writes(keychain);
            for (int value = 1; value <= 3; ++value) {
                writes.write(KeychainItem(keychain, service, QStringLiteral("ledger")), QByteArray::number(value));
                writes.write(KeychainItem(keychain, service, QStringLiteral("state")), QByteArray::number(value));
            }
            if (finishFirst)
                QCOMPARE(writes.finish(QDeadlineTimer(QDeadlineTimer::Forever)), 0);
        }
        QCOMPARE(keychain.value(service, QStringLiteral("ledger")), QByteArray("3"));
        QCOMPARE(keychain.value(service, QStringLiteral("state")), QByteArray("3"));
    }

    // A keychain that does not answer holds the quit only until the deadline: what has not
    // started is dropped and logged, the write under way still ends.
    void aHungKeychainHoldsTheQuitOnlyToTheDeadline()
    {
        FakeKeychain keychain;
        Gate keychainAnswers;
        keychain.beforeWrite = [&keychainAnswers] { keychainAnswers.pass(); };
        {
            KeychainWriteQueue writes(keychain);
            writes.write(KeychainItem(keychain, service, QStringLiteral("ledger")), "1");
            QTRY_COMPARE(keychainAnswers.waiting(), 1);
            writes.write(KeychainItem(keychain, service, QStringLiteral("state")), "a");
            LogCapture log;
            QCOMPARE(writes.finish(QDeadlineTimer(0)), 1);
            QCOMPARE(log.lines(),
                QStringList {
                    QStringLiteral("mirvane: ✗ the keychain did not answer in time: 1 write(s) left unsaved")});
            keychainAnswers.open();
        }
        QCOMPARE(keychain.written(), (Written {{QStringLiteral("ledger"), "1"}}));
    }
};

QTEST_GUILESS_MAIN(TestKeychainWriteQueue)
#include "TestKeychainWriteQueue.moc"
