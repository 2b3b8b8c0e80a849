/*
 * Runs CloudFormatter over real HTTP against a local server and checks what it sends, what it
 * accepts and which error text it raises. The fixture wires keychain, account, HTTP client and
 * formatter together; a test sets the server's reply, calls format or failure, then looks at the
 * result, the log or the recorded requests. Formatting runs on a worker while the test thread
 * turns the main queue, because the formatter needs both threads to move.
 */
#include "Backend/AccountManager.h"
#include "Backend/BackendConfig.h"
#include "Backend/BackendError.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Engine/Formatting/CloudFormatter.h"
#include "Engine/Formatting/FormattingSettingsKeys.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Fakes/FakeKeychain.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Http/CurlHttpClient.h"
#include "support/TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The formatter against a formatting function played on 127.0.0.1, with an account that is
// signed in unless the test says otherwise.
struct Fixture
{
    // The defaults file lives in the temporary directory, so dir has to be declared before
    // defaults: members are built in declaration order.
    explicit Fixture(bool signedIn = true)
        : defaults(dir.filePath(QStringLiteral("defaults.json")))
    {
        if (signedIn) {
            // The session expires an hour after the manual clock's present. That clock, not the
            // system's, is also handed to the account and the formatter.
            const UserSession session {QStringLiteral("user-1"), QStringLiteral("ann@example.com"),
                QStringLiteral("access-1"), QStringLiteral("refresh-1"), clock.now().addSecs(3600)};
            // Stored before the account manager is built, so the session is already there whenever
            // the manager looks for it. The two names must match the ones it reads.
            keychain.set(QStringLiteral("app.mirvane.auth"), QStringLiteral("session"),
                JsonCoding::compact(QJsonDocument(session.toJson())));
        }
        config = {server.baseUrl(), QStringLiteral("client-key"), server.baseUrl()};
        // Account and formatter are pointers because they can be built only after the session and
        // the configuration are in place. The formatter is declared after the account it uses, so
        // it is destroyed first.
        account = std::make_unique<AccountManager>(
            std::make_shared<SupabaseAccountBackend>(config, http, clock), keychain, main, tasks, clock);
        cloud = std::make_unique<CloudFormatter>(*account, config, http, defaults, clock);
    }

    // The destructor body runs before the members go. Work started in tasks captures this and uses
    // cloud, which would otherwise be destroyed earlier than tasks, as it is declared later.
    ~Fixture() { tasks.shutdown(); }

    void answer(int status, const QByteArray& body)
    {
        // Status and body are captured by value because the handler outlives this call. The same
        // response then answers each request until another handler is set.
        server.setHandler([status, body](const TestHttpServer::Request&) {
            TestHttpServer::Response response;
            response.status = status;
            response.body = body;
            return response;
        });
    }

    // Runs format on a worker while the main queue turns (the session is read there).
    QString format(const QString& text, const QStringList& hints = {})
    {
        // The lambda copies text and hints, so the worker does not depend on the caller's
        // references.
        Task<QString> task = Task<QString>::start(
            tasks, [this, text, hints] { return cloud->format(text, hints, FormattingStyle::standard()); });
        // The queue must turn before wait is called: waiting first would block this thread while
        // the worker waits for its turn on the main queue.
        main.runUntil([&] { return task.isFinished(); });
        return task.wait();
    }

    // Returns the description of the error that format lets through, or an empty string when it
    // succeeds. Only MirvaneError is caught; another exception leaves the helper and fails the
    // test.
    QString failure(const QString& text)
    {
        try {
            format(text);
        } catch (const MirvaneError& error) {
            return error.description();
        }
        return {};
    }

    QTemporaryDir dir;
    ManualClock clock;
    ManualMainQueue main;
    TaskScope tasks;
    FakeKeychain keychain;
    UserDefaults defaults;
    CurlHttpClient http;
    // Until answer is called the server replies with a default response, which serves the tests
    // that expect no request.
    TestHttpServer server {[](const TestHttpServer::Request&) { return TestHttpServer::Response {}; }};
    BackendConfig config;
    std::unique_ptr<AccountManager> account;
    std::unique_ptr<CloudFormatter> cloud;
    // Member initialization finishes before the constructor body runs, so the capture is in place
    // before account and formatter are created.
    LogCapture log;
};

QByteArray reply(const QString& text)
{
    return JsonCoding::compact(QJsonDocument(QJsonObject {{"text", text}}));
}

} // namespace

class TestCloudFormatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        // An empty error marks a row that must succeed. Rows that must fail leave the result
        // empty.
        QTest::addColumn<QString>("error");
        const QString input = QStringLiteral("call me on friday");
        QTest::newRow("200 with text") << input << 200 << reply(QStringLiteral("Call me on Friday."))
                                       << QStringLiteral("Call me on Friday.") << QString();
        // The answer is returned with its outer spaces, although the text sent out is trimmed.
        QTest::newRow("surrounding spaces kept") << input << 200 << reply(QStringLiteral("  Call me on Friday. "))
                                                 << QStringLiteral("  Call me on Friday. ") << QString();
        // An empty text is a failure, not an empty result. With no error field in the body the
        // message falls back to the HTTP status.
        QTest::newRow("200 with empty text")
            << input << 200 << reply(QString()) << QString() << QStringLiteral("HTTP 200");
        QTest::newRow("200 with empty text and an error")
            << input << 200 << QByteArray(R"({"text":"","error":"nothing left"})") << QString()
            << QStringLiteral("nothing left");
        // Success means exactly 200. Another status fails even when the body holds a usable text.
        QTest::newRow("201 counts as failure")
            << input << 201 << reply(QStringLiteral("Call me on Friday.")) << QString() << QStringLiteral("HTTP 201");
        QTest::newRow("401 with the service's error") << input << 401 << QByteArray(R"({"error":"token expired"})")
                                                      << QString() << QStringLiteral("token expired");
        QTest::newRow("502 that is not JSON")
            << input << 502 << QByteArray("<html>bad gateway</html>") << QString() << QStringLiteral("HTTP 502");
        // A text that is a number spoils the whole body: even its error field "x" is not used, and
        // the status is reported.
        QTest::newRow("text of the wrong type")
            << input << 200 << QByteArray(R"({"text":5,"error":"x"})") << QString() << QStringLiteral("HTTP 200");
        // The server replied well, but the answer still passes the answer guards: 13 words for an
        // input of two is too much.
        QTest::newRow("added content") << QStringLiteral("call me") << 200
                                       << reply(QStringLiteral("a b c d e f g h i j k l m")) << QString()
                                       << QStringLiteral("cloud output added content");
        // "at", "home" and "tonight" are new, 3 of 6 words, so the length is fine but the wording
        // is not.
        QTest::newRow("off transcript") << QStringLiteral("please call me on friday now") << 200
                                        << reply(QStringLiteral("please call me at home tonight")) << QString()
                                        << QStringLiteral("cloud output is off-transcript");
        // The ten input words come back in full and two more follow. Two new words of 12 would
        // pass as wording, so it is the repeated input that rejects the answer.
        QTest::newRow("before/after diff")
            << QStringLiteral("one two three four five six seven eight nine ten") << 200
            << reply(QStringLiteral("One two three four five six seven eight nine ten, eleven twelve.")) << QString()
            << QStringLiteral("cloud output is a before/after diff");
        QTest::newRow("other case and punctuation pass")
            << QStringLiteral("one two three four five six seven eight nine ten") << 200
            << reply(QStringLiteral("One, two, three, four, five, six, seven, eight, nine, ten!"))
            << QStringLiteral("One, two, three, four, five, six, seven, eight, nine, ten!") << QString();
    }
    void answers()
    {
        QFETCH(QString, input);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        QFETCH(QString, error);
        Fixture f;
        f.answer(status, body);
        if (error.isEmpty()) {
            QCOMPARE(f.format(input), result);
            QVERIFY(f.log.contains(QStringLiteral("mirvane: ☁️ cloud cleanup ")));
        } else {
            // If format succeeds against expectation, failure returns an empty string and the
            // comparison reports it.
            QCOMPARE(f.failure(input), error);
        }
    }

    void request_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("mode");
        // An undefined value stands for a key that is not stored; the test below then skips
        // writing it.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("clean");
        QTest::newRow("empty") << QJsonValue(QString()) << QStringLiteral("clean");
        // The stored mode is matched with its case, so "Rewrite" is not recognized and falls back
        // to "clean".
        QTest::newRow("capitalized") << QJsonValue(QStringLiteral("Rewrite")) << QStringLiteral("clean");
        QTest::newRow("rewrite") << QJsonValue(QStringLiteral("rewrite")) << QStringLiteral("rewrite");
    }
    void request()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, mode);
        Fixture f;
        if (!stored.isUndefined())
            f.defaults.setJson(FormattingSettingsKeys::cloudMode, stored);
        f.answer(200, reply(QStringLiteral("Call me.")));
        // The blanks around the text are there on purpose: the body checked below must carry "call
        // me" without them.
        f.format(QStringLiteral("  call me \n"));
        const TestHttpServer::Request sent = f.server.requests().last();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, QByteArray("/functions/v1/format"));
        // The two credentials have different sources: the key comes from the configuration, the
        // bearer token from the stored session.
        QCOMPARE(sent.header("apikey"), QByteArray("client-key"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        QCOMPARE(body.value("text").toString(), QStringLiteral("call me"));
        QCOMPARE(body.value("hints").toArray(), QJsonArray());
        // Counts the fields of the style object, so adding or dropping one in the encoding has to
        // be matched here.
        QCOMPARE(body.value("style").toObject().size(), 12);
        QCOMPARE(body.value("mode").toString(), mode);
    }

    void hintsTravelAsGiven()
    {
        Fixture f;
        // The reply brings in a word the input lacks, but two words are too few for the guards to
        // judge.
        f.answer(200, reply(QStringLiteral("Call Claude.")));
        f.format(QStringLiteral("call cloud"), {QStringLiteral("cloud"), QStringLiteral("cloud")});
        const QJsonObject body = QJsonDocument::fromJson(f.server.requests().last().body).object();
        // Order and repetition survive: the formatter neither sorts the hints nor removes
        // duplicates.
        QCOMPARE(body.value("hints").toArray(), (QJsonArray {"cloud", "cloud"}));
    }

    void blankTextNeedsNoSessionAndNoRequest()
    {
        // Signed out on purpose: blank text must be handed back unchanged before the session is
        // looked at, or this call would throw.
        Fixture f(false);
        QCOMPARE(f.format(QStringLiteral(" \n  ")), QStringLiteral(" \n  "));
        QVERIFY(f.server.requests().isEmpty());
    }

    void signedOutSendsNothing()
    {
        Fixture f(false);
        QCOMPARE(f.failure(QStringLiteral("call me")), BackendError::notSignedIn().description());
        // The session is checked before the network is used, so no text leaves without one.
        QVERIFY(f.server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCloudFormatter)
#include "TestCloudFormatter.moc"
