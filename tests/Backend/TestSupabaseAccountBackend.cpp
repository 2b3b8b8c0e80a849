/*
 * Checks how the backend reads callback URLs, builds sign-in URLs and talks to the auth endpoints.
 * The URL tests work on text alone, while the request tests start a local HTTP server, point a new
 * backend at it and then inspect both the returned session and the recorded requests. A manual
 * clock that no test moves makes expiry times exactly comparable. Failures are told apart by
 * exception type: BackendError for an answer that can't be used, HttpTransportError when no answer
 * arrives.
 */
#include "Backend/BackendError.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Fakes/ManualClock.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/Http/HttpTransportError.h"
#include "support/TestHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Joins header, payload and signature with dots, as in a compact JWT. The signature is fixed text,
// because the tests depend only on the claims in the payload.
QString jwt(const QByteArray& payload)
{
    const auto part = [](const QByteArray& bytes) {
        // JWT parts use the URL-safe base64 alphabet without trailing padding.
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256"})") + QLatin1Char('.') + part(payload) + QStringLiteral(".signature");
}

// A body that isn't a JSON object gives an empty object, so a comparison with expected fields
// fails rather than crashes.
QJsonObject bodyOf(const TestHttpServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

class TestSupabaseAccountBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionFromCallback_data()
    {
        // The user id is expected to come from "sub" and the address from "email" in this payload.
        const QString token = jwt(R"({"sub":"user-7","email":"ann@example.com"})");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("yields");
        QTest::addColumn<QString>("accessToken");
        QTest::addColumn<QString>("refreshToken");
        // Seconds after the clock's now, or since 1970 when `absolute`.
        QTest::addColumn<qint64>("expiry");
        // Chooses how expiry is read: 600 with false means ten minutes after the clock's now,
        // 1900000000 with true is itself the Unix time.
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("email");

        // Tokens in the fragment give a session even when the query also holds a hand-off code.
        // Here expires_in sets the expiry, and the claims in the token fill in the user.
        QTest::newRow("tokens beat a hand-off item")
            << "mirvane://auth?handoff=c#access_token=" + token + "&refresh_token=r&expires_in=600" << true << token
            << "r" << qint64(600) << false << "user-7"
            << "ann@example.com";
        // An absolute expiry takes precedence over the relative 600 seconds. The token "a" has no
        // payload part, so user id and e-mail stay empty without the session being refused.
        QTest::newRow("expires_at wins") << QStringLiteral(
            "mirvane://auth#access_token=a&refresh_token=r&expires_in=600&expires_at=1900000000")
                                         << true << "a"
                                         << "r" << qint64(1900000000) << true << ""
                                         << "";
        QTest::newRow("no expiry: an hour")
            << QStringLiteral("mirvane://auth#access_token=a&refresh_token=r") << true << "a"
            << "r" << qint64(3600) << false << ""
            << "";
        // A lifetime that isn't a number is treated like a missing one and gives 3600 seconds.
        QTest::newRow("non-numeric expires_in")
            << QStringLiteral("mirvane://auth#access_token=a&refresh_token=r&expires_in=soon") << true << "a"
            << "r" << qint64(3600) << false << ""
            << "";
        // 1e300 parses as a number but fits no date, so the next source is used: expires_in with
        // 600 seconds.
        QTest::newRow("overflowing expires_at: expires_in")
            << QStringLiteral("mirvane://auth#access_token=a&refresh_token=r&expires_in=600&expires_at=1e300") << true
            << "a"
            << "r" << qint64(600) << false << ""
            << "";
        // With no usable source left, the fallback chain ends at 3600 seconds.
        QTest::newRow("overflowing expires_in: an hour")
            << QStringLiteral("mirvane://auth#access_token=a&refresh_token=r&expires_in=1e300") << true << "a"
            << "r" << qint64(3600) << false << ""
            << "";
        // Pieces must be split at "=" before they are decoded. Decoding first would turn a%3Db
        // into a=b and make the value's own sign look like a separator.
        QTest::newRow("percent-encoded =")
            << QStringLiteral("mirvane://auth#access_token=a%3Db&refresh_token=r%3D%3D") << true << "a=b"
            << "r==" << qint64(3600) << false << ""
            << "";
        // Between the two ampersands lies an empty piece, which is ignored. The second
        // access_token replaces x with a, and the later r replaces the empty refresh token.
        QTest::newRow("later value wins, empty piece skipped")
            << QStringLiteral("mirvane://auth#access_token=x&&access_token=a&refresh_token=&refresh_token=r") << true
            << "a"
            << "r" << qint64(3600) << false << ""
            << "";
        // "!" is outside the base64 alphabets, so no claims can be read. The token itself is still
        // kept unchanged, with an empty user id.
        QTest::newRow("token payload not base64")
            << QStringLiteral("mirvane://auth#access_token=h.pay!load.s&refresh_token=r") << true << "h.pay!load.s"
            << "r" << qint64(3600) << false << ""
            << "";
        // The later, undecodable %zz also discards the earlier a. Falling back to a would break
        // the rule that the last value counts, so no session results.
        QTest::newRow("bad encoding removes the value")
            << QStringLiteral("mirvane://auth#refresh_token=r&access_token=a&access_token=%zz") << false << ""
            << "" << qint64(0) << false << ""
            << "";
        // An empty refresh token counts as a missing one, and a session needs both tokens.
        QTest::newRow("no refresh token")
            << QStringLiteral("mirvane://auth#access_token=a&refresh_token=") << false << ""
            << "" << qint64(0) << false << ""
            << "";
        // Tokens are taken from the fragment alone; the same names in the query give nothing.
        QTest::newRow("query only") << QStringLiteral("mirvane://auth?access_token=a&refresh_token=r") << false << ""
                                    << "" << qint64(0) << false << ""
                                    << "";
        // The host is compared with case. QUrl lower-cases a host while parsing, so this
        // difference is visible only in the raw text.
        QTest::newRow("host Auth") << QStringLiteral("mirvane://Auth#access_token=a&refresh_token=r") << false << ""
                                   << "" << qint64(0) << false << ""
                                   << "";
        // Without the two slashes "auth" is a path and the URL has no host.
        QTest::newRow("no host") << QStringLiteral("mirvane:auth#access_token=a&refresh_token=r") << false << ""
                                 << "" << qint64(0) << false << ""
                                 << "";
        QTest::newRow("other scheme") << QStringLiteral("https://auth#access_token=a&refresh_token=r") << false << ""
                                      << "" << qint64(0) << false << ""
                                      << "";
        // Unlike the host, the scheme is matched without regard to case.
        QTest::newRow("upper-case scheme")
            << QStringLiteral("MIRVANE://auth#access_token=a&refresh_token=r") << true << "a"
            << "r" << qint64(3600) << false << ""
            << "";
    }

    void sessionFromCallback()
    {
        QFETCH(QString, url);
        QFETCH(bool, yields);
        const auto session = backend().session(url);
        QCOMPARE(session.has_value(), yields);
        // Rows that yield no session hold fillers in the remaining columns, so those are fetched
        // only past this point.
        if (!session)
            return;
        QFETCH(QString, accessToken);
        QFETCH(QString, refreshToken);
        QFETCH(qint64, expiry);
        QFETCH(bool, absolute);
        QFETCH(QString, userId);
        QFETCH(QString, email);
        QCOMPARE(session->accessToken, accessToken);
        QCOMPARE(session->refreshToken, refreshToken);
        QCOMPARE(session->expiresAt,
            absolute ? QDateTime::fromSecsSinceEpoch(expiry, Qt::UTC) : m_clock.now().addSecs(expiry));
        QCOMPARE(session->userId, userId);
        // value_or() makes a missing e-mail and an empty one look alike; the next comparison
        // separates them, requiring no value at all where the row has an empty text.
        QCOMPARE(session->email.value_or(QString()), email);
        QCOMPARE(session->email.has_value(), !email.isEmpty());
    }

    void handoffCode_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("code");
        QTest::newRow("plain") << QStringLiteral("mirvane://auth?handoff=abc") << QStringLiteral("abc");
        // The item may stand anywhere in the query, and its value is percent-decoded: a%2Fb
        // becomes a/b.
        QTest::newRow("decoded") << QStringLiteral("mirvane://auth?x=1&handoff=a%2Fb") << QStringLiteral("a/b");
        // A fragment doesn't hide the code. This one lacks a refresh token, so it would give no
        // session by itself.
        QTest::newRow("with a fragment") << QStringLiteral("mirvane://auth?handoff=abc#access_token=a")
                                         << QStringLiteral("abc");
        // The first item decides here, the reverse of the fragment's tokens, where the last one
        // does. An empty first value therefore isn't replaced by the later abc.
        QTest::newRow("first empty wins") << QStringLiteral("mirvane://auth?handoff=&handoff=abc") << QString();
        QTest::newRow("host Auth") << QStringLiteral("mirvane://Auth?handoff=abc") << QString();
        QTest::newRow("other host") << QStringLiteral("mirvane://settings?handoff=abc") << QString();
        QTest::newRow("no host") << QStringLiteral("mirvane:?handoff=abc") << QString();
        QTest::newRow("no item") << QStringLiteral("mirvane://auth?code=abc") << QString();
        QTest::newRow("other scheme") << QStringLiteral("evil://auth?handoff=abc") << QString();
        QTest::newRow("no scheme") << QStringLiteral("//auth?handoff=abc") << QString();
    }

    void handoffCode()
    {
        QFETCH(QString, url);
        QFETCH(QString, code);
        // An empty expected code stands for "no usable code": this comparison doesn't distinguish
        // a missing result from an empty one.
        QCOMPARE(backend().handoffCode(url).value_or(QString()), code);
    }

    void signInUrlKeepsTheQuery()
    {
        const SupabaseAccountBackend plain = backend();
        // The configured page already has from=app, which must survive. Without a challenge that
        // item is left out altogether rather than sent empty.
        QCOMPARE(plain.signInURL(std::nullopt, QStringLiteral("s1")),
            QUrl(QStringLiteral("https://mirvane.test/login?from=app&state=s1")));
        // Full encoding shows the text as it goes out: "-" and "_" are unreserved in URLs and stay
        // as they are. The challenge is placed before the state.
        QCOMPARE(plain.signInURL(QStringLiteral("Ab-_9"), QStringLiteral("s-_2")).toString(QUrl::FullyEncoded),
            QStringLiteral("https://mirvane.test/login?from=app&challenge=Ab-_9&state=s-_2"));
    }

    void callbackStates_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("none") << QStringLiteral("mirvane://auth?handoff=c") << QStringList();
        // Names are decoded before they are matched, so st%61te counts as "state", and a%2Db gives
        // "a-b".
        QTest::newRow("query, decoded name and value")
            << QStringLiteral("mirvane://auth?handoff=c&st%61te=a%2Db") << QStringList {"a-b"};
        // All states are returned, those of the query before those of the fragment, so a caller
        // can notice two that disagree.
        QTest::newRow("query and fragment")
            << QStringLiteral("mirvane://auth?state=q#access_token=a&state=f") << QStringList {"q", "f"};
        // An empty value is still listed, and %zz is listed in its raw form. Dropping them would
        // make such a callback look as if it carried no state.
        QTest::newRow("empty and undecodable values count")
            << QStringLiteral("mirvane://auth#state=&state=%zz") << QStringList {"", "%zz"};
        QTest::newRow("other scheme") << QStringLiteral("evil://auth?state=q") << QStringList();
    }

    void callbackStates()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, states);
        QCOMPARE(backend().callbackStates(url), states);
    }

    void redemptionAndVerification()
    {
        // The two steps are told apart by path: the hand-off endpoint returns a token hash, and
        // every other path returns a complete session.
        TestHttpServer server([](const TestHttpServer::Request& request) -> TestHttpServer::Response {
            if (request.path == "/functions/v1/handoff")
                return {200, R"({"token_hash":"th"})"};
            return {
                200, R"({"access_token":"a","refresh_token":"r","expires_in":90.5,"user":{"id":"u","email":null}})"};
        });
        const UserSession session
            = backend(server.baseUrl()).redeemHandoff(QStringLiteral("code"), QStringLiteral("ver"));
        // The fractional lifetime keeps its half second: 90.5 seconds become 90500 ms after now. A
        // JSON null e-mail becomes an absent one.
        QCOMPARE(session, (UserSession {"u", std::nullopt, "a", "r", m_clock.now().addMSecs(90500)}));

        const auto requests = server.requests();
        // Redemption takes exactly two requests in this order, since the second has to send the
        // hash "th" that the first one returned.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].path, QByteArray("/functions/v1/handoff"));
        QCOMPARE(bodyOf(requests[0]), (QJsonObject {{"action", "redeem"}, {"code", "code"}, {"verifier", "ver"}}));
        QCOMPARE(requests[1].path, QByteArray("/auth/v1/verify"));
        QCOMPARE(bodyOf(requests[1]), (QJsonObject {{"type", "magiclink"}, {"token_hash", "th"}}));
        for (const auto& request : requests) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.header("apikey"), QByteArray("key"));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            // No user is signed in yet, so these requests identify themselves with the API key
            // alone.
            QVERIFY(!request.hasHeader("Authorization"));
        }

        // This adds two more requests, so index 2 is the second redemption's first step. A missing
        // verifier must leave its key out of the body, not send null.
        backend(server.baseUrl()).redeemHandoff(QStringLiteral("code"), std::nullopt);
        QVERIFY(!bodyOf(server.requests()[2]).contains(QStringLiteral("verifier")));
    }

    void failedRedemptionSendsNoVerification()
    {
        // The status is 200 but the body has no token_hash, so the failure has to come from
        // decoding.
        TestHttpServer server([](const TestHttpServer::Request&) {
            return TestHttpServer::Response {200, R"({"hash":1})"};
        });
        QVERIFY_THROWS_EXCEPTION(
            BackendError, backend(server.baseUrl()).redeemHandoff(QStringLiteral("c"), std::nullopt));
        // A single recorded request proves that the verify step wasn't attempted without a hash.
        QCOMPARE(server.requests().size(), 1);
    }

    void refreshCarriesIdentityOver_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("email");
        // The bytes are spliced into the server's answer as raw JSON, so "null" is a JSON null and
        // not a text.
        QTest::newRow("no user") << QByteArray("null") << "old-id"
                                 << "old@example.com";
        // Identity is carried over field by field: the new id replaces the old one, while the
        // missing e-mail is filled from the old session.
        QTest::newRow("user without e-mail") << QByteArray(R"({"id":"new-id"})") << "new-id"
                                             << "old@example.com";
        QTest::newRow("full user") << QByteArray(R"({"id":"new-id","email":"new@example.com"})") << "new-id"
                                   << "new@example.com";
    }

    void refreshCarriesIdentityOver()
    {
        QFETCH(QByteArray, user);
        QFETCH(QString, userId);
        QFETCH(QString, email);
        TestHttpServer server([user](const TestHttpServer::Request&) {
            return TestHttpServer::Response {
                200, R"({"access_token":"a2","refresh_token":"r2","expires_in":3600,"user":)" + user + "}"};
        });
        const UserSession old {"old-id", QStringLiteral("old@example.com"), "a1", "r1", m_clock.now()};
        const UserSession renewed = backend(server.baseUrl()).refresh(old);
        // Both tokens and the expiry come from the answer; only the identity can fall back to the
        // old session.
        QCOMPARE(renewed, (UserSession {userId, email, "a2", "r2", m_clock.now().addSecs(3600)}));

        // value(0) gives a default request if none arrived, so the comparisons below fail instead
        // of reading past the end.
        const auto request = server.requests().value(0);
        QCOMPARE(request.path, QByteArray("/auth/v1/token?grant_type=refresh_token"));
        QCOMPARE(bodyOf(request), (QJsonObject {{"refresh_token", "r1"}}));
        QVERIFY(!request.hasHeader("Authorization"));
    }

    void logoutCarriesTheBearer()
    {
        // The server refuses with a body that isn't JSON. The test still expects signOut() to
        // return normally, so a failed logout must not throw.
        TestHttpServer server([](const TestHttpServer::Request&) { return TestHttpServer::Response {500, "<html>"}; });
        backend(server.baseUrl()).signOut({"u", std::nullopt, "access-token", "r", m_clock.now()});
        const auto request = server.requests().value(0);
        QCOMPARE(request.path, QByteArray("/auth/v1/logout"));
        // Logout has to name the session to end, so it carries the access token as well as the API
        // key.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-token"));
        QCOMPARE(request.header("apikey"), QByteArray("key"));
        QVERIFY(request.body.isEmpty());
    }

    void errorAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The error kind travels as an int, which QtTest can store and print without registering
        // the enum.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const int http = int(BackendError::Kind::http);
        // When both keys are present, "msg" is used and "message" is ignored.
        QTest::newRow("msg") << 400 << QByteArray(R"({"msg":"Invalid","message":"other"})") << http << "Invalid";
        QTest::newRow("message") << 403 << QByteArray(R"({"message":"Forbidden"})") << http << "Forbidden";
        QTest::newRow("error_description")
            << 400 << QByteArray(R"({"error_description":"Bad grant"})") << http << "Bad grant";
        // A "msg" of the wrong type makes the whole message empty; "message" isn't tried as a
        // substitute.
        QTest::newRow("msg not a string") << 401 << QByteArray(R"({"msg":42,"message":"ignored"})") << http << "";
        QTest::newRow("html") << 500 << QByteArray("<html>oops</html>") << http << "";
        // Valid JSON that isn't an object holds no message, even though the array contains the
        // word "msg".
        QTest::newRow("array") << 502 << QByteArray(R"(["msg"])") << http << "";
        // A 200 without a refresh token is reported as a malformed response, not as an HTTP error.
        QTest::newRow("success that does not decode")
            << 200 << QByteArray(R"({"access_token":"a"})") << int(BackendError::Kind::malformedResponse) << "";
        // A user object may be absent, but one that is present needs an id; here it has only an
        // e-mail.
        QTest::newRow("success with a bad user")
            << 200 << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":1,"user":{"email":"e"}})")
            << int(BackendError::Kind::malformedResponse) << "";
        // An answer from the server is held to a stricter rule than a callback URL: the
        // overflowing lifetime is refused, not replaced by an hour.
        QTest::newRow("success with an overflowing lifetime")
            << 200 << QByteArray(R"({"access_token":"a","refresh_token":"r","expires_in":1e300})")
            << int(BackendError::Kind::malformedResponse) << "";
    }

    void errorAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, message);
        // The handler captures status and body by reference, so both must be declared before the
        // server and outlive it.
        TestHttpServer server([&](const TestHttpServer::Request&) { return TestHttpServer::Response {status, body}; });
        try {
            backend(server.baseUrl()).refresh({"u", std::nullopt, "a", "r", m_clock.now()});
            // Without this line a refresh that succeeds would skip the catch block and let the
            // test pass.
            QFAIL("the refresh succeeded");
        } catch (const BackendError& error) {
            QCOMPARE(int(error.kind()), kind);
            QCOMPARE(error.message(), message);
            // The status is compared for HTTP errors alone; for malformed responses the row's 200
            // serves just as the server's answer.
            if (error.kind() == BackendError::Kind::http)
                QCOMPARE(error.status(), status);
        }
    }

    void transportFailurePassesThrough()
    {
        QUrl closed;
        {
            // The server is started to obtain a real local address and destroyed at the end of the
            // scope, so the connection below finds no listener.
            TestHttpServer server({});
            closed = server.baseUrl();
        }
        try {
            backend(closed).refresh({"u", std::nullopt, "a", "r", m_clock.now()});
            // The network failure must arrive with its own type. Wrapped in a BackendError it
            // would miss the catch below and fail the test.
            QFAIL("the refresh succeeded");
        } catch (const HttpTransportError& error) {
            QCOMPARE(int(error.failure()), int(HttpFailure::network));
            QVERIFY(!error.description().isEmpty());
        }
    }

    void endpointsAppendOneComponent_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        QTest::newRow("no slash") << QStringLiteral("https://h.example")
                                  << QStringLiteral("https://h.example/auth/v1/token");
        // The base's trailing slash must not be doubled.
        QTest::newRow("trailing slash") << QStringLiteral("https://h.example/api/")
                                        << QStringLiteral("https://h.example/api/auth/v1/token");
        // The path is appended, not resolved as a relative reference, which would replace the last
        // segment "api" with "auth".
        QTest::newRow("sub-path") << QStringLiteral("https://h.example/api")
                                  << QStringLiteral("https://h.example/api/auth/v1/token");
    }

    void endpointsAppendOneComponent()
    {
        QFETCH(QString, base);
        QFETCH(QString, url);
        // The key and sign-in page are fillers; the endpoint is derived from the base URL.
        const BackendConfig config {QUrl(base), QStringLiteral("k"), QUrl()};
        QCOMPARE(config.endpoint(QStringLiteral("auth/v1/token")).toString(), url);
    }

private:
    // The default base is used only by tests that read or build URLs and send nothing. Tests that
    // make requests pass their own server's address.
    SupabaseAccountBackend backend(const QUrl& base = QUrl(QStringLiteral("https://backend.test")))
    {
        return SupabaseAccountBackend(
            {base, QStringLiteral("key"), QUrl(QStringLiteral("https://mirvane.test/login?from=app"))}, m_http,
            m_clock);
    }

    // No test here moves this clock, so now() read after a call equals the value the backend used.
    ManualClock m_clock;
    CurlHttpClient m_http;
};

QTEST_GUILESS_MAIN(TestSupabaseAccountBackend)
#include "TestSupabaseAccountBackend.moc"
