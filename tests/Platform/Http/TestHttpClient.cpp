/*
 * Sends real requests through the libcurl client to a small server in the same process, and checks
 * both what the caller gets back and what the server received. Failures come back as a HttpFailure
 * in the result, so the tests compare that value instead of catching exceptions.
 */
#include "Platform/Foundation/Task.h"
#include "Platform/Http/CurlHttpClient.h"
#include "support/TestHttpServer.h"

#include <QTest>

class TestHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void postsAndReadsTheAnswer()
    {
        // The request body is pasted in unquoted, so {"a":1} comes back as {"echo":{"a":1}}.
        TestHttpServer server([](const TestHttpServer::Request& request) {
            return TestHttpServer::Response {201, "{\"echo\":" + request.body + "}"};
        });
        CurlHttpClient client;
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(server.baseUrl().toString() + QStringLiteral("/functions/v1/feedback"));
        request.headers = {{"apikey", "key"}, {"Content-Type", "application/json"}};
        request.body = "{\"a\":1}";
        const HttpResult result = client.send(request);
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(result.response.status, 201);
        QVERIFY(result.response.isSuccess());
        QCOMPARE(result.response.body, QByteArray("{\"echo\":{\"a\":1}}"));
        QCOMPARE(result.response.header("content-type"), QByteArray("application/json"));

        const auto received = server.requests();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].method, QByteArray("POST"));
        QCOMPARE(received[0].path, QByteArray("/functions/v1/feedback"));
        QCOMPARE(received[0].header("apikey"), QByteArray("key"));
        // libcurl can add "Expect: 100-continue" to a POST by itself and then wait for the
        // server's go-ahead; the request must arrive without it.
        QVERIFY(!received[0].hasHeader("Expect"));
    }

    void refusesPlainHttpBeyondLoopback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << QStringLiteral("https://example.org/x") << true;
        QTest::newRow("loopback v4") << QStringLiteral("http://127.0.0.1:8080/") << true;
        QTest::newRow("loopback range") << QStringLiteral("http://127.1.2.3/") << true;
        QTest::newRow("loopback v6") << QStringLiteral("http://[::1]:80/") << true;
        QTest::newRow("localhost") << QStringLiteral("http://localhost/") << true;
        QTest::newRow("plain remote") << QStringLiteral("http://example.org/") << false;
        // A private network address is still another machine, so it gets no exception from the
        // https rule.
        QTest::newRow("private range") << QStringLiteral("http://192.168.1.1/") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://example.org/") << false;
    }

    void refusesPlainHttpBeyondLoopback()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(HttpClient::isAllowedUrl(QUrl(url)), allowed);
        if (!allowed) {
            HttpRequest request;
            request.url = QUrl(url);
            // The exact failure matters: a connection error would mean that the client had tried
            // the address.
            QCOMPARE(int(CurlHttpClient().send(request).failure), int(HttpFailure::insecureUrl));
        }
    }

    void timesOutAndCancels()
    {
        TestHttpServer server([](const TestHttpServer::Request&) {
            return TestHttpServer::Response {200, "{}", "application/json", 3.0};
        });
        CurlHttpClient client;
        HttpRequest request;
        request.url = server.baseUrl();
        request.timeoutSeconds = 0.2;
        QCOMPARE(int(client.send(request).failure), int(HttpFailure::timedOut));

        // Long enough that the timeout cannot end the second request before the cancel does.
        request.timeoutSeconds = 30;
        TaskScope tasks;
        // The lambda borrows client and request, so both must outlive the task; the wait below
        // sees to that.
        auto task = Task<HttpResult>::start(tasks, [&] { return client.send(request, CurrentTask::stopToken()); });
        // The request that timed out was the first. Waiting for the second to arrive makes sure
        // the cancel meets a transfer under way, not a task that has yet to start.
        QTRY_COMPARE(server.requests().size(), 2);
        task.cancel();
        QCOMPARE(int(task.wait().failure), int(HttpFailure::cancelled));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "TestHttpClient.moc"
