/*
 * Creates account managers, install identities and telemetry services over one keyring and checks
 * that each later instance finds what an earlier one stored. Every test starts with the same four
 * entries removed, so the tests don't depend on each other's order. Asynchronous work moves
 * forward when a test runs the manual main queue until a condition holds.
 */
#include "Backend/AccountManager.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/Keychain/KeychainWriteQueue.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Telemetry/InstallIdentity.h"
#include "Telemetry/TelemetryService.h"
#include "support/BackendTestServer.h"
#include "support/PrivateDesktopSession.h"

#include <QTest>
#include <QUrlQuery>

// The account, install identity and heartbeat state in the session's real keyring, across
// "restarts" (new owners over the same keychain).
class TestKeychainBackedState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase() keeps Qt Test from running the test functions, so init()
        // never deletes entries from a user's own keyring.
        QVERIFY2(PrivateDesktopSession::isActive(), PrivateDesktopSession::kRefusal);
        QVERIFY(m_keychain.isAvailable());
        qputenv("MIRVANE_TELEMETRY", "on");
    }

    void init()
    {
        // Some of these entries are absent on a fresh keyring, so removing an entry that isn't
        // there has to count as success.
        for (auto [service, account] :
            {std::pair {"app.mirvane.auth", "session"}, {"app.mirvane.auth", "handoffVerifier"},
                {"app.mirvane.telemetry", "install-id"}, {"app.mirvane.telemetry", "sync-state"}})
            QVERIFY(m_keychain.remove(QLatin1String(service), QLatin1String(account)));
    }

    void signInSurvivesRestarts()
    {
        // The temporary manager dies at the end of this statement, so only the keyring can carry
        // the verifier to the next manager. The challenge is kept because the server must issue
        // the hand-off code against it.
        const QString challenge = QUrlQuery(manager()->beginSignIn()).queryItemValue(QStringLiteral("challenge"));
        QVERIFY(m_keychain.read(QStringLiteral("app.mirvane.auth"), QStringLiteral("handoffVerifier")).isFound());

        // The browser brings the user back to a program that was restarted meanwhile.
        m_server.issueHandoff(QStringLiteral("code"), challenge, QStringLiteral("ann@example.com"));
        auto signingIn = manager();
        QVERIFY(signingIn->handleCallback(QStringLiteral("mirvane://auth?handoff=code")));
        QVERIFY(m_queue.runUntil([&] { return signingIn->session().has_value(); }));
        // The verifier serves one sign-in and must be gone once the session exists.
        QVERIFY(m_keychain.read(QStringLiteral("app.mirvane.auth"), QStringLiteral("handoffVerifier")).isAbsent());

        auto restarted = manager();
        QCOMPARE(restarted->session(), signingIn->session());
        restarted->signOut();
        // A third manager shows that signing out cleared the stored session and not just the one
        // in memory.
        QVERIFY(!manager()->session());
        // The request may reach the server after signOut() has returned, so the count is polled.
        QTRY_COMPARE(m_server.requests("/auth/v1/logout").size(), 1);
    }

    void installIdentityIsKept()
    {
        const QString first = InstallIdentity(m_keychain).current();
        QCOMPARE(first.size(), 36);
        QCOMPARE(first, first.toLower());
        // A second object has to read the stored identity; generating another would give a
        // different text.
        QCOMPARE(InstallIdentity(m_keychain).current(), first);
    }

    void heartbeatStateIsKept()
    {
        // One failing answer is queued, so the first heartbeat gets 500 and the next one can
        // succeed.
        m_server.queueHeartbeatStatuses({500});
        InstallIdentity identity(m_keychain);
        auto account = manager();
        {
            // The inner scope destroys this service before its successor is built, as a restart
            // would.
            TelemetryService telemetry(
                *account, identity, m_server.config(), m_http, m_keychainWrites, m_queue, m_tasks, m_clock);
            telemetry.noteWords(25);
            QVERIFY(m_queue.runUntil([&] { return !telemetry.isSending(); }));
        }
        TelemetryService restarted(
            *account, identity, m_server.config(), m_http, m_keychainWrites, m_queue, m_tasks, m_clock);
        // The failed heartbeat must leave its 25 words pending and record no ping time.
        QCOMPARE(restarted.pendingWords(), 25);
        QVERIFY(!restarted.lastPing());
        restarted.pingAlive();
        QVERIFY(m_queue.runUntil([&] { return !restarted.isSending(); }));

        TelemetryService again(
            *account, identity, m_server.config(), m_http, m_keychainWrites, m_queue, m_tasks, m_clock);
        // The successful ping delivered the 25 words, so the stored count is back to 0. The clock
        // hasn't moved, which allows an exact comparison of the ping time.
        QCOMPARE(again.pendingWords(), 0);
        QCOMPARE(again.lastPing(), m_clock.now());
    }

private:
    // Each call gives an independent owner with its own backend, so a session seen by two managers
    // has passed through the keychain.
    std::unique_ptr<AccountManager> manager()
    {
        return std::make_unique<AccountManager>(
            std::make_shared<SupabaseAccountBackend>(m_server.config(), m_http, m_clock), m_keychain, m_queue, m_tasks,
            m_clock);
    }

    SecretServiceKeychain m_keychain;
    // Constructed from m_keychain, so it must stay declared after it.
    KeychainWriteQueue m_keychainWrites {m_keychain};
    ManualMainQueue m_queue;
    ManualClock m_clock;
    CurlHttpClient m_http;
    BackendTestServer m_server;
    // NOTE: last, so that its tasks end before anything they use.
    TaskScope m_tasks;
};

QTEST_GUILESS_MAIN(TestKeychainBackedState)
#include "TestKeychainBackedState.moc"
