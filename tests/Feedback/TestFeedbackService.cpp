/*
 * Checks what a feedback send puts on the wire and how its failures come back, with a libcurl
 * client talking to a test server, and a faked keychain, clock and main queue. A test sets its
 * conditions first, builds the service with start(), then sends from a worker while its own thread
 * runs the queue. Server and keychain are new for each test row, so request counts start from zero
 * and no session carries over.
 */
#include "Backend/AccountManager.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Fakes/FakeKeychain.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Feedback/FeedbackError.h"
#include "Feedback/FeedbackService.h"
#include "Platform/Foundation/InstallLocation.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/Http/HttpTransportError.h"
#include "Telemetry/InstallIdentity.h"
#include "support/BackendTestServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestFeedbackService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<BackendTestServer>();
        m_keychain = std::make_unique<FakeKeychain>();
        m_secondEar = false;
    }

    void cleanup()
    {
        // The service is built on the account manager and the identity, so it goes before them,
        // and the server goes last.
        m_feedback.reset();
        m_account.reset();
        m_identity.reset();
        m_server.reset();
    }

    void blankMessageSendsNothing()
    {
        try {
            send(start(), FeedbackService::Kind::bug, QStringLiteral(" \n\t \r\n"), {});
            QFAIL("sent");
        } catch (const FeedbackError& error) {
            QCOMPARE(int(error.kind()), int(FeedbackError::Kind::empty));
            QCOMPARE(error.description(), QStringLiteral("Tell us what's going on first — even a sentence helps."));
        }
        QVERIFY(m_server->requests().isEmpty());
    }

    void body_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("sentMessage");
        QTest::addColumn<QString>("sentEmail");
        // One visible character made of two code points and four UTF-16 units. 4,000 of them are
        // 16,000 units, so the 5,000 row passes only if the limit counts visible characters and
        // does not cut one in half.
        const QString emoji = QStringLiteral("👍🏽");
        QTest::newRow("blank lines around") << "\n\n  It froze.  \n"
                                            << ""
                                            << "It froze."
                                            << "";
        QTest::newRow("5,000 characters") << emoji.repeated(5000) << "  " << emoji.repeated(4000) << "";
        QTest::newRow("exactly 4,000") << QStringLiteral("a").repeated(4000) << "" << QStringLiteral("a").repeated(4000)
                                       << "";
        QTest::newRow("e-mail trimmed and lowered") << "Hi"
                                                    << "  Ann.Lee@Example.COM \n"
                                                    << "Hi"
                                                    << "ann.lee@example.com";
    }

    void body()
    {
        QFETCH(QString, message);
        QFETCH(QString, email);
        QFETCH(QString, sentMessage);
        QFETCH(QString, sentEmail);
        send(start(), FeedbackService::Kind::idea, message, email);
        // value(0) yields an empty request when none arrived, so a missing send shows up as a
        // failed comparison instead of an out-of-range access.
        const auto request = m_server->requests("/functions/v1/feedback").value(0);
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value("message").toString(), sentMessage);
        // A blank address must leave the key out. The next comparison alone could not tell a
        // missing key from an empty string.
        QCOMPARE(body.contains("email"), !sentEmail.isEmpty());
        QCOMPARE(body.value("email").toString(), sentEmail);
        QCOMPARE(body.value("kind").toString(), QStringLiteral("idea"));
        QCOMPARE(body.value("install_id").toString(), m_identity->current());
        QCOMPARE(body.value("app_version").toString(), QStringLiteral(MIRVANE_VERSION));
        QVERIFY(!body.value("os_version").toString().isEmpty());
        QCOMPARE(request.header("apikey"), QByteArray(BackendTestServer::apiKey));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void context_data()
    {
        QTest::addColumn<bool>("secondEar");
        QTest::newRow("second ear on") << true;
        QTest::newRow("second ear off") << false;
    }

    void context()
    {
        QFETCH(bool, secondEar);
        m_secondEar = secondEar;
        send(start(), FeedbackService::Kind::other, QStringLiteral("x"), {});
        const QJsonObject body = QJsonDocument::fromJson(m_server->requests().value(0).body).object();
        // Compares the whole object, so an extra key fails as well as a wrong value.
        QCOMPARE(body.value("context").toObject(),
            (QJsonObject {{"mode", "on_device"}, {"install_location", toString(currentInstallLocation())},
                {"second_ear", secondEar ? "on" : "off"}}));
    }

    void authorization_data()
    {
        QTest::addColumn<int>("secondsLeft"); // 0: signed out
        QTest::addColumn<int>("refreshStatus");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("signed out") << 0 << 200 << QByteArray();
        QTest::newRow("signed in") << 3600 << 200 << QByteArray("Bearer held-access");
        // With 60 seconds left the session must be renewed and the new token sent, while with
        // 3,600 the held one is used. If the renewal fails, the feedback still goes out, without a
        // token.
        QTest::newRow("renewed first") << 60 << 200 << QByteArray("Bearer access-1");
        QTest::newRow("renewal fails: anonymous") << 60 << 500 << QByteArray();
    }

    void authorization()
    {
        QFETCH(int, secondsLeft);
        QFETCH(int, refreshStatus);
        QFETCH(QByteArray, header);
        // Stored before start() builds the account manager on this keychain. The expiry is counted
        // from the manual clock, which the manager shares and no test here advances, so the
        // seconds left stay exact.
        if (secondsLeft) {
            const UserSession session {"u", std::nullopt, "held-access", "r", m_clock.now().addSecs(secondsLeft)};
            m_keychain->set(QStringLiteral("app.mirvane.auth"), QStringLiteral("session"),
                JsonCoding::compact(QJsonDocument(session.toJson())));
        }
        m_server->setRefreshStatus(refreshStatus);
        send(start(), FeedbackService::Kind::help, QStringLiteral("help"), {});
        const auto feedback = m_server->requests("/functions/v1/feedback");
        QCOMPARE(feedback.size(), 1);
        QCOMPARE(feedback[0].header("Authorization"), header);
        // An absent header and an empty one compare equal above, so presence is checked
        // separately.
        QCOMPARE(feedback[0].hasHeader("Authorization"), !header.isEmpty());
        // Only the rows with 60 seconds left ask for a token, and a failed renewal is not tried
        // again.
        QCOMPARE(m_server->requests("/auth/v1/token").size(), secondsLeft == 60 ? 1 : 0);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error"); // -1: none
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("204") << 204 << -1 << QString() << QString();
        QTest::newRow("429") << 429 << int(FeedbackError::Kind::rateLimited)
                             << QStringLiteral("That's a few in a row — give it a little while before sending more.")
                             << QString();
        QTest::newRow("500") << 500 << int(FeedbackError::Kind::server)
                             << QStringLiteral("Couldn't send that just now. Check your connection and try again.")
                             << QStringLiteral("mirvane: ✗ feedback send failed (500)");
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(QString, description);
        QFETCH(QString, logLine);
        m_server->setFeedbackStatus(status);
        FeedbackService& feedback = start();
        // Begun after the service is built, so that lines logged while building it are not
        // captured.
        LogCapture log;
        try {
            send(feedback, FeedbackService::Kind::bug, QStringLiteral("crash"), {});
            // Reached when the send did not throw, which is right only for the row whose error is
            // -1.
            QCOMPARE(error, -1);
        } catch (const FeedbackError& thrown) {
            QCOMPARE(int(thrown.kind()), error);
            QCOMPARE(thrown.description(), description);
        }
        QCOMPARE(log.lines(), logLine.isEmpty() ? QStringList() : QStringList {logLine});
    }

    void unreachableBackendPassesTheTransportError()
    {
        // The server lives just long enough to give out an address. Once the block ends it no
        // longer listens there, so connecting fails.
        QUrl closed;
        {
            TestHttpServer gone({});
            closed = gone.baseUrl();
        }
        m_identity = std::make_unique<InstallIdentity>(*m_keychain);
        m_account = std::make_unique<AccountManager>(
            std::make_shared<SupabaseAccountBackend>(m_server->config(), m_http, m_clock), *m_keychain, m_queue,
            m_tasks, m_clock);
        // Only the feedback service gets the closed address, while the account backend keeps the
        // running server. The failure must arrive as the transport's own error, not turned into a
        // FeedbackError.
        FeedbackService feedback(*m_account, *m_identity, {closed, QStringLiteral("k"), QUrl()}, m_http, m_queue, {});
        QVERIFY_THROWS_EXCEPTION(
            HttpTransportError, send(feedback, FeedbackService::Kind::bug, QStringLiteral("x"), {}));
    }

private:
    // Call it once per row, after the session is stored: a second call would replace the identity
    // and account manager that the first service still refers to.
    FeedbackService& start()
    {
        const auto config = m_server->config();
        m_identity = std::make_unique<InstallIdentity>(*m_keychain);
        m_account = std::make_unique<AccountManager>(
            std::make_shared<SupabaseAccountBackend>(config, m_http, m_clock), *m_keychain, m_queue, m_tasks, m_clock);
        m_feedback = std::make_unique<FeedbackService>(
            *m_account, *m_identity, config, m_http, m_queue, [this] { return m_secondEar.load(); });
        return *m_feedback;
    }

    // Sends from a worker, as the sheet does, running the main queue meanwhile.
    void send(const FeedbackService& feedback, FeedbackService::Kind kind, const QString& message, const QString& email)
    {
        auto task = Task<void>::start(m_tasks, [&] { feedback.send(kind, message, email); });
        // The worker may need the main queue to get on, so a plain wait here could block both.
        // runUntil gives up after its default 10 seconds.
        if (!m_queue.runUntil([&] { return task.isFinished(); }))
            throw std::runtime_error("the send did not finish");
        // Rethrows here what the send threw on the worker, which is how the tests can catch it.
        task.wait();
    }

    ManualMainQueue m_queue;
    ManualClock m_clock;
    CurlHttpClient m_http;
    std::atomic<bool> m_secondEar = false;
    std::unique_ptr<BackendTestServer> m_server;
    std::unique_ptr<FakeKeychain> m_keychain;
    std::unique_ptr<InstallIdentity> m_identity;
    std::unique_ptr<AccountManager> m_account;
    std::unique_ptr<FeedbackService> m_feedback;
    // NOTE: last, so that its tasks end before anything they use.
    TaskScope m_tasks;
};

QTEST_GUILESS_MAIN(TestFeedbackService)
#include "TestFeedbackService.moc"
