/*
 * Runs the telemetry service with the real account manager, HTTP client and keychain write queue
 * against a local test server, while keychain, clock and main queue are fakes. Noted words join a
 * pending count saved in the keychain, go out in heartbeats of at most 5000, and are taken off
 * once the server confirms them. A typical test seeds the keychain and the server's answers, calls
 * start(), runs the main queue until isSending() is false, and then compares the requests with the
 * stored state.
 */
#include "Backend/AccountManager.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Fakes/FakeKeychain.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/InstallLocation.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/Keychain/KeychainWriteQueue.h"
#include "Telemetry/InstallIdentity.h"
#include "Telemetry/TelemetryService.h"
#include "support/BackendTestServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString service = QStringLiteral("app.mirvane.telemetry");
const QString syncState = QStringLiteral("sync-state");

struct StoredState
{
    // Minus one stands for a state without this key, so that a missing item can't pass for a
    // stored zero.
    qint64 pendingWords = -1;
    std::optional<QDateTime> lastPing;
};

} // namespace

class TestTelemetryService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The write queue refers to the keychain, so the keychain is made first. A new server and
    // keychain for every test keep requests, queued statuses and stored words from reaching the
    // next one.
    void init()
    {
        m_server = std::make_unique<BackendTestServer>();
        m_keychain = std::make_unique<FakeKeychain>();
        m_writes = std::make_unique<KeychainWriteQueue>(*m_keychain);
    }

    // Takes the objects down in the reverse of the order they were made in, since the telemetry
    // service refers to the account, the identity and the write queue. The keychain stays until
    // init() replaces it, by which time the queue that refers to it is gone.
    void cleanup()
    {
        m_telemetry.reset();
        m_account.reset();
        m_identity.reset();
        m_writes.reset();
        m_server.reset();
    }

    void switchFromTheEnvironment_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("unset") << std::optional<QByteArray>() << true;
        QTest::newRow("OFF") << std::optional<QByteArray>("OFF") << false;
        QTest::newRow("False") << std::optional<QByteArray>("False") << false;
        QTest::newRow("0") << std::optional<QByteArray>("0") << false;
        // Only whole known words switch telemetry off: "no" and "00" leave it on although they
        // look like a refusal.
        QTest::newRow("no") << std::optional<QByteArray>("no") << true;
        QTest::newRow("yes") << std::optional<QByteArray>("yes") << true;
        QTest::newRow("00") << std::optional<QByteArray>("00") << true;
        QTest::newRow("empty") << std::optional<QByteArray>("") << true;
    }

    void switchFromTheEnvironment()
    {
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(bool, enabled);
        // Keeps an unset variable apart from one that is set, whatever its text.
        const std::optional<QString> variable = value ? std::optional(QString::fromUtf8(*value)) : std::nullopt;
        QCOMPARE(TelemetryService::isEnabled(variable), enabled);
    }

    void switchedOffTouchesNothing()
    {
        storeState(100, std::nullopt);
        RuntimeSettings off;
        off.telemetry = QStringLiteral("OFF");
        TelemetryService& telemetry = start(off);
        // Taken after start(), so that a write made while the objects are built would not count
        // against the calls below.
        const int writes = m_keychain->writes();
        telemetry.noteWords(5);
        telemetry.pingAlive();
        QVERIFY(!telemetry.isSending());
        // The stored count is still loaded when telemetry is off; the 5 noted words are dropped,
        // so it stays 100 and doesn't become 105.
        QCOMPARE(telemetry.pendingWords(), 100);
        // storedState() waits for the write queue, so a write still under way would show up in the
        // count compared next.
        QCOMPARE(storedState().pendingWords, 100);
        QCOMPARE(m_keychain->writes(), writes);
    }

    void backlogGoesOutInBatches()
    {
        storeState(12000, std::nullopt);
        QList<qint64> storedAtSend;
        // Reads the state without waiting for the queue, to catch what was stored at the moment a
        // heartbeat arrived.
        m_server->setObserver(
            [&](const TestHttpServer::Request&) { storedAtSend.append(storedStateNow().pendingWords); });
        TelemetryService& telemetry = start();
        telemetry.pingAlive();
        QVERIFY(m_queue.runUntil([&] { return !telemetry.isSending(); }));
        // 12000 words make two full batches of 5000 and a rest of 2000. A single pingAlive() sends
        // them all, one after the other. The first request still finds 12000 stored, because a
        // batch is taken off only after its confirmation; a run that ends in between would count
        // words twice rather than lose them.
        QCOMPARE(sentWords(), (QList<qint64> {5000, 5000, 2000}));
        // Saved after each confirmed heartbeat.
        QCOMPARE(storedAtSend, (QList<qint64> {12000, 7000, 2000}));
        QCOMPARE(storedState().pendingWords, 0);
        QCOMPARE(storedState().lastPing, m_clock.now());
    }

    void failedHeartbeatKeepsWhatWasNotSent()
    {
        storeState(12000, std::nullopt);
        m_server->queueHeartbeatStatuses({200, 500});
        const QDateTime firstSuccess = m_clock.now();
        // Moves the clock on by a minute at each request, so that the time of the confirmed
        // heartbeat differs from that of the failed one.
        m_server->setObserver([&](const TestHttpServer::Request&) { m_clock.advance(60); });
        LogCapture log;
        TelemetryService& telemetry = start();
        telemetry.pingAlive();
        QVERIFY(m_queue.runUntil([&] { return !telemetry.isSending(); }));
        // The failure ends the round: the second batch is not tried again at once, and the
        // remaining 2000 words are not sent after it.
        QCOMPARE(sentWords(), (QList<qint64> {5000, 5000}));
        QCOMPARE(log.lines(),
            QStringList {QStringLiteral(
                "mirvane: ⚠︎ telemetry ping deferred (Unexpected server response) — 7000 words queued.")});
        // Only the confirmed batch is taken off: 12000 - 5000 = 7000.
        QCOMPARE(telemetry.pendingWords(), 7000);
        QCOMPARE(storedState().pendingWords, 7000);
        // One minute after the start is the time of the first heartbeat. The failed one came at
        // two minutes and must not count as a ping.
        QCOMPARE(storedState().lastPing, firstSuccess.addSecs(60));

        // New words set off another round with the old ones included: 7000 + 3 = 7003, sent as
        // 5000 and 2003. The queued statuses are used up by now, and the server confirms both.
        telemetry.noteWords(3);
        QVERIFY(m_queue.runUntil([&] { return !telemetry.isSending(); }));
        QCOMPARE(sentWords().mid(2), (QList<qint64> {5000, 2003}));
        QCOMPARE(telemetry.pendingWords(), 0);
    }

    // Offline, every dictation's heartbeat fails alike: the log says so once per outage.
    void anOutageIsLoggedOnce()
    {
        // Three failures form the first outage, the fourth heartbeat ends it, and the fifth begins
        // a second one.
        m_server->queueHeartbeatStatuses({500, 500, 500, 200, 500});
        LogCapture log;
        TelemetryService& telemetry = start();
        for (int dictation = 0; dictation < 5; ++dictation) {
            telemetry.noteWords(2);
            QVERIFY(m_queue.runUntil([&] { return !telemetry.isSending(); }));
        }
        // Both lines speak of 2 words: the first failure has only the first dictation pending, and
        // the last comes after the fourth heartbeat cleared the count.
        QCOMPARE(log.lines(),
            (QStringList {
                QStringLiteral("mirvane: ⚠︎ telemetry ping deferred (Unexpected server response) — 2 words "
                               "queued."),
                QStringLiteral("mirvane: ⚠︎ telemetry ping deferred (Unexpected server response) — 2 words "
                               "queued.")}));
        // Unconfirmed words are sent again with the new ones, so the batch grows by 2 until 8 are
        // confirmed, and the fifth starts over at 2.
        QCOMPARE(sentWords(), (QList<qint64> {2, 4, 6, 8, 2}));
    }

    void wordsNotedDuringASendFollowInTheNextBatch()
    {
        TelemetryService& telemetry = start();
        // Set before the first words are noted, so that their heartbeat stays unanswered until
        // release().
        m_server->hold("/functions/v1/heartbeat");
        telemetry.noteWords(40);
        // Waits until the first heartbeat has reached the server, so that the next 12 words surely
        // come too late to be part of it.
        QTRY_COMPARE(m_server->requests("/functions/v1/heartbeat").size(), 1);
        telemetry.noteWords(12);
        // The 40 words on their way are unconfirmed and still count: 40 + 12 = 52.
        QCOMPARE(storedState().pendingWords, 52);
        m_server->release();
        QVERIFY(m_queue.runUntil([&] { return !telemetry.isSending(); }));
        // The confirmation takes off the 40 that were sent, not the whole count, and the 12 left
        // over follow without another call.
        QCOMPARE(sentWords(), (QList<qint64> {40, 12}));
        QCOMPARE(telemetry.pendingWords(), 0);
    }

    void nothingToCountChangesNothing()
    {
        TelemetryService& telemetry = start();
        const int writes = m_keychain->writes();
        telemetry.noteWords(0);
        // A negative count must not lower the pending words either.
        telemetry.noteWords(-3);
        QVERIFY(!telemetry.isSending());
        QCOMPARE(m_keychain->writes(), writes);
    }

    void pingAliveOncePerHour_data()
    {
        QTest::addColumn<bool>("everPinged");
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<bool>("sends");
        QTest::newRow("first launch") << false << 0 << true;
        // A ping is due again once an hour has passed since the last one, so 30 minutes is too
        // early and 61 is enough.
        QTest::newRow("30 minutes ago") << true << 30 << false;
        QTest::newRow("61 minutes ago") << true << 61 << true;
        // Minus ten minutes puts the last ping ahead of the clock: -60 * -10 adds 600 seconds.
        // Such a time counts as recent, so nothing is sent.
        QTest::newRow("in the future") << true << -10 << false;
    }

    void pingAliveOncePerHour()
    {
        QFETCH(bool, everPinged);
        QFETCH(int, minutesAgo);
        QFETCH(bool, sends);
        // On a first launch no state is stored at all, which differs from a state without pending
        // words.
        if (everPinged)
            storeState(0, m_clock.now().addSecs(-60 * minutesAgo));
        TelemetryService& telemetry = start();
        telemetry.pingAlive();
        // Asked before the main queue runs: pingAlive() decides and marks the sending as begun
        // before it returns.
        QCOMPARE(telemetry.isSending(), sends);
        if (!sends)
            return;
        QVERIFY(m_queue.runUntil([&] { return !telemetry.isSending(); }));
        // With no words to report, a ping is still a heartbeat, with a count of 0.
        QCOMPARE(sentWords(), QList<qint64> {0});
        QCOMPARE(storedState().pendingWords, 0);
        QCOMPARE(storedState().lastPing, m_clock.now());
    }

    void heartbeatRequest()
    {
        const UserSession session {"u", std::nullopt, "secret-access", "r", m_clock.now().addSecs(3600)};
        // Stored before start(), because the account manager reads its session when it is made.
        m_keychain->set(QStringLiteral("app.mirvane.auth"), QStringLiteral("session"),
            JsonCoding::compact(QJsonDocument(session.toJson())));
        TelemetryService& telemetry = start();
        telemetry.noteWords(7);
        QVERIFY(m_queue.runUntil([&] { return !telemetry.isSending(); }));

        const auto request = m_server->requests("/functions/v1/heartbeat").value(0);
        QCOMPARE(request.header("apikey"), QByteArray(BackendTestServer::apiKey));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Never the user's token, signed in or not.
        QVERIFY(!request.hasHeader("Authorization"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // Fixes the number of fields as well, so that anything added to the request body makes
        // this test fail until it is listed here.
        QCOMPARE(body.size(), 7);
        QCOMPARE(body.value("install_id").toString(), m_identity->current());
        QCOMPARE(body.value("app_version").toString(), QStringLiteral(MIRVANE_VERSION));
        // Just two numbers with a dot between them; a longer version text would not match.
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\d+\\.\\d+$")).match(body.value("os_version").toString()).hasMatch());
        QCOMPARE(body.value("mode").toString(), QStringLiteral("on_device"));
        // Comparing as QJsonValue checks the type too: a text "true" or a number 1 would fail.
        QCOMPARE(body.value("signed_in"), QJsonValue(true));
        QCOMPARE(body.value("words"), QJsonValue(7));
        QCOMPARE(body.value("install_location").toString(), toString(currentInstallLocation()));
    }

    void unavailableKeychainIsNeverOverwritten()
    {
        storeState(5000, std::nullopt);
        m_keychain->setAvailable(false);
        // Both heartbeats fail so that no words are taken off and the sums below stay whole.
        m_server->queueHeartbeatStatuses({500, 500});
        LogCapture log;
        TelemetryService& telemetry = start();
        telemetry.noteWords(10);
        QVERIFY(m_queue.runUntil([&] { return !telemetry.isSending(); }));
        QCOMPARE(storedState().pendingWords, 5000);

        // Once the keychain answers, the stored words join those counted meanwhile.
        m_keychain->setAvailable(true);
        telemetry.noteWords(5);
        // 5000 stored, 10 counted while the keychain was away and 5 new ones make 5015. The sum is
        // queued for writing by noteWords() itself, before the main queue runs again.
        QCOMPARE(storedState().pendingWords, 5015);
        QVERIFY(m_queue.runUntil([&] { return !telemetry.isSending(); }));
        QCOMPARE(telemetry.pendingWords(), 5015);
        QCOMPARE(storedState().pendingWords, 5015);
    }

private:
    // Builds the service and what it depends on, with the identity and account first because the
    // service is given references to them. Call it once in a test, after the keychain is filled: a
    // second call would replace objects that the first service still refers to.
    TelemetryService& start(const RuntimeSettings& settings = {})
    {
        const auto config = m_server->config();
        m_identity = std::make_unique<InstallIdentity>(*m_keychain);
        m_account = std::make_unique<AccountManager>(
            std::make_shared<SupabaseAccountBackend>(config, m_http, m_clock), *m_keychain, m_queue, m_tasks, m_clock);
        m_telemetry = std::make_unique<TelemetryService>(
            *m_account, *m_identity, config, m_http, *m_writes, m_queue, m_tasks, m_clock, settings);
        return *m_telemetry;
    }

    // Puts the state straight into the keychain, past the write queue, so that it is there when
    // start() is called. Without a time the lastPing key is left out, as for an install that has
    // never pinged.
    void storeState(qint64 pending, const std::optional<QDateTime>& lastPing)
    {
        QJsonObject object {{QStringLiteral("pendingWords"), pending}};
        if (lastPing)
            object.insert(QStringLiteral("lastPing"), JsonCoding::encodeDate(*lastPing));
        m_keychain->set(service, syncState, JsonCoding::compact(QJsonDocument(object)));
    }

    // Once the queued writes have landed.
    StoredState storedState() const
    {
        m_writes->waitForWrites();
        return storedStateNow();
    }

    // A missing or unreadable item parses to an empty object, which leaves pendingWords at -1.
    StoredState storedStateNow() const
    {
        const QJsonObject object = QJsonDocument::fromJson(m_keychain->value(service, syncState)).object();
        StoredState state;
        if (object.contains(QStringLiteral("pendingWords")))
            state.pendingWords = object.value(QStringLiteral("pendingWords")).toInteger();
        state.lastPing = JsonCoding::decodeDate(object.value(QStringLiteral("lastPing")));
        return state;
    }

    // Lists the word count of every heartbeat the server received, in order, whether it was
    // confirmed or not. Words sent again after a failure therefore appear more than once.
    QList<qint64> sentWords() const
    {
        QList<qint64> words;
        for (const auto& request : m_server->requests("/functions/v1/heartbeat"))
            words.append(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("words")).toInteger());
        return words;
    }

    ManualMainQueue m_queue;
    // Shared by the tests and not set back between them, so expected times are taken from now()
    // and not from a fixed date.
    ManualClock m_clock;
    CurlHttpClient m_http;
    std::unique_ptr<BackendTestServer> m_server;
    std::unique_ptr<FakeKeychain> m_keychain;
    // Declared after the keychain it refers to, and so destroyed before it.
    std::unique_ptr<KeychainWriteQueue> m_writes;
    std::unique_ptr<InstallIdentity> m_identity;
    std::unique_ptr<AccountManager> m_account;
    std::unique_ptr<TelemetryService> m_telemetry;
    // NOTE: last, so that its tasks end before anything they use.
    TaskScope m_tasks;
};

QTEST_GUILESS_MAIN(TestTelemetryService)
#include "TestTelemetryService.moc"
