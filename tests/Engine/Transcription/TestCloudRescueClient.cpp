/*
 * Checks the cloud transcription client against a local HTTP server that records what it receives.
 * Each network test starts a server with a canned answer, builds a client from a fake token
 * source, a configuration pointing at that server and the shared HTTP client, then calls
 * transcribe and looks at the returned text or the exception, and often at the recorded requests
 * too. The WAV encoding is checked on its own first, and a later test uses the same encoder to
 * predict the uploaded body.
 */
#include "Engine/Transcription/CloudRescueClient.h"
#include "Fakes/FakeAccessTokenSource.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Http/CurlHttpClient.h"
#include "support/TestHttpServer.h"

#include <QTest>
#include <QtEndian>

namespace {

// The server picks its own address, so the base URL has to be read from a running server. The
// third field is a fixed placeholder that no check looks at.
BackendConfig config(const QUrl& baseUrl, const QString& apiKey)
{
    return BackendConfig {baseUrl, apiKey, QUrl(QStringLiteral("https://example.org/login"))};
}

// Reads by byte offset and converts to the host's byte order, so the header checks hold on any
// machine. There is no bounds check: offset + 4 must lie within the array.
quint32 field32(const QByteArray& wav, int offset)
{
    return qFromLittleEndian<quint32>(wav.constData() + offset);
}

qint16 sample(const QByteArray& wav, int index)
{
    // Samples start after the 44 header bytes and take two bytes each, so index 2 is read from
    // bytes 48 and 49.
    return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * index);
}

} // namespace

class TestCloudRescueClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesA16BitMonoWav()
    {
        const QByteArray wav = CloudRescueClient::wav16BitMono(AudioSamples(16000, 0.25f), 16000);
        // One second at 16000 Hz: 44 header bytes + 16000 samples * 2 bytes = 32044.
        QCOMPARE(wav.size(), 32044);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out the first eight bytes, the tag and the size field itself: 32044
        // - 8 = 32036.
        QCOMPARE(field32(wav, 4), 32036u);
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(field32(wav, 16), 16u);
        QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 20), quint16(1));
        QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 22), quint16(1));
        QCOMPARE(field32(wav, 24), 16000u);
        // Bytes per second: 16000 frames of one channel and two bytes each. The next field, 2, is
        // the size of one such frame.
        QCOMPARE(field32(wav, 28), 32000u);
        QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 32), quint16(2));
        QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 34), quint16(16));
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(field32(wav, 40), 32000u);

        const QByteArray clamped = CloudRescueClient::wav16BitMono({1.5f, 1.0f, 0.5f, 0.0f, -1.0f, -2.0f}, 16000);
        // Input is clamped to -1..1 and scaled by 32767, so -2.0 gives -32767 and -32768 does not
        // appear. The fraction is cut off, not rounded: 0.5 * 32767 = 16383.5 becomes 16383.
        const QList<qint16> expected {32767, 32767, 16383, 0, -32767, -32767};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(sample(clamped, i), expected[i]);
    }

    void sendsTheRecordingWithTheSessionToken()
    {
        TestHttpServer server([](const TestHttpServer::Request&) {
            // The text carries spaces and an escaped newline at its ends to show that the result
            // is trimmed, and an extra key to show that unknown fields do no harm.
            return TestHttpServer::Response {200, "{\"text\":\"  hello there \\n\",\"extra\":1}"};
        });
        FakeAccessTokenSource account;
        CloudRescueClient client(account, config(server.baseUrl(), QStringLiteral("client-key")), m_http);
        LogCapture log;
        QCOMPARE(client.transcribe(AudioSamples(8000, 0.1f), 16000), QStringLiteral("hello there"));

        const auto requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].path, QByteArray("/functions/v1/transcribe"));
        QCOMPARE(requests[0].header("apikey"), QByteArray("client-key"));
        QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer token-1"));
        QCOMPARE(requests[0].header("Content-Type"), QByteArray("audio/wav"));
        QCOMPARE(requests[0].body, CloudRescueClient::wav16BitMono(AudioSamples(8000, 0.1f), 16000));
        QCOMPARE(log.lines().size(), 1);
        // 8000 samples at 16000 Hz make 0.5s. The 15 characters count the text before trimming:
        // two spaces, eleven characters of "hello there", a space and a newline. The elapsed time
        // varies, so only the text around it is compared.
        QVERIFY2(
            log.lines()[0].startsWith(QStringLiteral("mirvane: 🛟 cloud transcription 0.5s audio → 15 chars in ")),
            qPrintable(log.lines()[0]));
        QVERIFY(log.lines()[0].endsWith(QLatin1Char('s')));
    }

    void nothingIsAskedWithoutSamplesOrSession()
    {
        TestHttpServer server([](const TestHttpServer::Request&) { return TestHttpServer::Response {}; });
        FakeAccessTokenSource account;
        CloudRescueClient client(account, config(server.baseUrl(), QStringLiteral("key")), m_http);
        // An empty recording gives an empty text, and the call count of 0 shows that it returns
        // before a token is even requested.
        QCOMPARE(client.transcribe({}, 16000), QString());
        QCOMPARE(account.calls, 0);

        account.signedOut = true;
        // The token source's own exception reaches the caller unchanged, and the token is asked
        // for before anything is sent, so the server has still seen no request.
        QVERIFY_THROWS_EXCEPTION(FakeAccessTokenSource::NotSignedIn, client.transcribe(AudioSamples(100, 0.0f), 16000));
        QVERIFY(server.requests().isEmpty());
    }

    void refusesFilesOverTheLimit()
    {
        TestHttpServer server([](const TestHttpServer::Request&) {
            return TestHttpServer::Response {200, "{\"text\":\"ok\"}"};
        });
        FakeAccessTokenSource account;
        CloudRescueClient client(account, config(server.baseUrl(), QStringLiteral("key")), m_http);
        // The most 16-bit samples that fit beside the 44-byte header. The body then has exactly
        // kMaximumFileBytes, which shows that the limit itself is still allowed.
        const size_t largest = (CloudRescueClient::kMaximumFileBytes - 44) / 2;
        QCOMPARE(client.transcribe(AudioSamples(largest, 0.0f), 16000), QStringLiteral("ok"));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].body.size(), CloudRescueClient::kMaximumFileBytes);
        try {
            client.transcribe(AudioSamples(largest + 1, 0.0f), 16000);
            // Reached when transcribe returns without throwing; without this line such a run would
            // pass unnoticed.
            QFAIL("an over-long recording was sent");
        } catch (const CloudRescueClient::RescueError& error) {
            QCOMPARE(error.description(), QStringLiteral("recording too long for cloud rescue"));
        }
        // Still the one request from the largest allowed recording: the over-long one was refused
        // before it was sent.
        QCOMPARE(server.requests().size(), 1);
    }

    // The expected message is the answer's "error" when that is a string, otherwise "HTTP " and
    // the status. A 200 with null text therefore reports "no speech", while an error object under
    // 401 falls back to "HTTP 401". The 201 row has a valid text and is refused all the same.
    void onlyStatus200WithATextSucceeds_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("200 not JSON") << 200 << QByteArray("hello") << QStringLiteral("HTTP 200");
        QTest::newRow("200 without text") << 200 << QByteArray("{}") << QStringLiteral("HTTP 200");
        QTest::newRow("200 text not a string") << 200 << QByteArray("{\"text\":5}") << QStringLiteral("HTTP 200");
        QTest::newRow("200 null text with error")
            << 200 << QByteArray("{\"text\":null,\"error\":\"no speech\"}") << QStringLiteral("no speech");
        QTest::newRow("201 with text") << 201 << QByteArray("{\"text\":\"hi\"}") << QStringLiteral("HTTP 201");
        QTest::newRow("500 with error") << 500 << QByteArray("{\"error\":\"model busy\"}")
                                        << QStringLiteral("model busy");
        QTest::newRow("500 not JSON") << 500 << QByteArray("<html>") << QStringLiteral("HTTP 500");
        QTest::newRow("401 error not a string")
            << 401 << QByteArray("{\"error\":{\"code\":1}}") << QStringLiteral("HTTP 401");
    }

    void onlyStatus200WithATextSucceeds()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // The handler refers to the row's status and body, which are declared before the server
        // and so outlive it.
        TestHttpServer server([&](const TestHttpServer::Request&) { return TestHttpServer::Response {status, body}; });
        FakeAccessTokenSource account;
        CloudRescueClient client(account, config(server.baseUrl(), QStringLiteral("key")), m_http);
        try {
            client.transcribe(AudioSamples(1600, 0.0f), 16000);
            QFAIL("the answer was taken as a transcript");
        } catch (const CloudRescueClient::RescueError& error) {
            QCOMPARE(error.description(), message);
        }
    }

    void aTransportFailurePassesThrough()
    {
        // Takes the address of a server that is gone by the end of the inner block, so the client
        // is left with a URL where nothing answers.
        QUrl closed;
        {
            TestHttpServer server([](const TestHttpServer::Request&) { return TestHttpServer::Response {}; });
            closed = server.baseUrl();
        }
        FakeAccessTokenSource account;
        CloudRescueClient client(account, config(closed, QStringLiteral("key")), m_http);
        // A failure to connect keeps its own type instead of turning into a RescueError, which
        // stands for an answer or a recording that was refused.
        QVERIFY_THROWS_EXCEPTION(CloudRescueClient::TransportError, client.transcribe(AudioSamples(100, 0.0f), 16000));
    }

private:
    CurlHttpClient m_http;
};

QTEST_GUILESS_MAIN(TestCloudRescueClient)
#include "TestCloudRescueClient.moc"
