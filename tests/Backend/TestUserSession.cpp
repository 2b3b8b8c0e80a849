/*
 * Checks the stored JSON form of a session, its equality and its renewal threshold, and the texts
 * that backend errors show. Most session tests start from one sample with fixed values and vary
 * only the part in question. Decoding is all or nothing: a missing or mistyped required field
 * gives no session, while the e-mail may be absent.
 */
#include "Backend/BackendError.h"
#include "Backend/UserSession.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// The expiry has a 250 ms part so that a conversion that drops fractions shows up in the tests.
UserSession sample(std::optional<QString> email)
{
    return {QStringLiteral("user-1"), std::move(email), QStringLiteral("access"), QStringLiteral("refresh"),
        QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0, 250), Qt::UTC)};
}

// Text that doesn't parse gives an empty object, so a typing error in a row that should decode
// makes that row fail.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestUserSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<std::optional<QString>>("email");
        QTest::newRow("with e-mail") << std::optional<QString>(QStringLiteral("a@example.com"));
        QTest::newRow("without e-mail") << std::optional<QString>();
    }

    void roundTrip()
    {
        QFETCH(std::optional<QString>, email);
        const UserSession session = sample(email);
        // For the sample, 1 January 2001 to 1 June 2026 is 9282 days, or 801964800 seconds. Twelve
        // hours add 43200 and the milliseconds 0.25, giving 802008000.25.
        const QJsonObject json = session.toJson();
        // An absent e-mail leaves its key out instead of writing null.
        QCOMPARE(json.contains(QStringLiteral("email")), email.has_value());
        // Dates are stored as seconds since 2001.
        QCOMPARE(json.value(QStringLiteral("expiresAt")).toDouble(), 802008000.25);
        // Going through serialized text, not just the JSON object, also shows that the fractional
        // second survives printing and parsing.
        const auto decoded = UserSession::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
        QVERIFY(decoded);
        QVERIFY(*decoded == session);
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<bool>("hasEmail");
        QTest::newRow("complete") << QByteArray(
            R"({"userId":"u","email":"e","accessToken":"a","refreshToken":"r","expiresAt":1})")
                                  << true << true;
        // Null is accepted on reading and means the same as a missing key, although toJson()
        // writes no null.
        QTest::newRow("null e-mail") << QByteArray(
            R"({"userId":"u","email":null,"accessToken":"a","refreshToken":"r","expiresAt":1})")
                                     << true << false;
        // The user id must be present but may be empty, which matches sessions whose token reveals
        // no user.
        QTest::newRow("other keys ignored")
            << QByteArray(R"({"userId":"","accessToken":"a","refreshToken":"r","expiresAt":1,"x":2})") << true << false;
        QTest::newRow("no expiresAt") << QByteArray(R"({"userId":"u","accessToken":"a","refreshToken":"r"})") << false
                                      << false;
        QTest::newRow("no userId") << QByteArray(R"({"accessToken":"a","refreshToken":"r","expiresAt":1})") << false
                                   << false;
        QTest::newRow("no access token") << QByteArray(R"({"userId":"u","refreshToken":"r","expiresAt":1})") << false
                                         << false;
        QTest::newRow("no refresh token")
            << QByteArray(R"({"userId":"u","accessToken":"a","expiresAt":1})") << false << false;
        // 1e300 is a valid JSON number but lies beyond any representable date, so the whole
        // session is refused.
        QTest::newRow("expiry past the calendar")
            << QByteArray(R"({"userId":"u","accessToken":"a","refreshToken":"r","expiresAt":1e300})") << false << false;
        // The text "1" isn't converted to a number.
        QTest::newRow("date as text") << QByteArray(
            R"({"userId":"u","accessToken":"a","refreshToken":"r","expiresAt":"1"})")
                                      << false << false;
        // Being optional covers absence and null only: an e-mail of another type makes the whole
        // decoding fail.
        QTest::newRow("e-mail a number") << QByteArray(
            R"({"userId":"u","email":3,"accessToken":"a","refreshToken":"r","expiresAt":1})")
                                         << false << false;
    }

    void decoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(bool, hasEmail);
        const auto session = UserSession::fromJson(parse(json.constData()));
        QCOMPARE(session.has_value(), decodes);
        // hasEmail has a meaning only when a session was decoded; in the other rows it is a
        // filler.
        if (session)
            QCOMPARE(session->email.has_value(), hasEmail);
    }

    void equalityCoversExpiry()
    {
        UserSession later = sample(std::nullopt);
        later.expiresAt = later.expiresAt.addSecs(1);
        QVERIFY(!(later == sample(std::nullopt)));
        // A null QString still fills the optional, so an empty e-mail and no e-mail are different
        // sessions.
        QVERIFY(!(sample(QString()) == sample(std::nullopt)));
    }

    void dueWithinTwoMinutesOfExpiry_data()
    {
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<bool>("due");
        QTest::newRow("121 s left") << 121 << false;
        // The limit is exclusive: at exactly 120 seconds the session isn't due, at 119 it is.
        QTest::newRow("exactly 120 s left") << 120 << false;
        QTest::newRow("119 s left") << 119 << true;
        QTest::newRow("expired") << -5 << true;
    }

    void dueWithinTwoMinutesOfExpiry()
    {
        QFETCH(int, secondsLeft);
        QFETCH(bool, due);
        const UserSession session = sample(std::nullopt);
        // The time passed in is derived from the expiry: 119 gives a moment 119 seconds before it,
        // and -5 gives one five seconds after it.
        QCOMPARE(session.isDue(session.expiresAt.addSecs(-secondsLeft)), due);
    }

    void errorDescriptions_data()
    {
        // An index into the errors array of the test function, so the two orders must be kept in
        // step.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("description");
        // With an empty message the description falls back to the status; with a message, as in
        // the next row, the status isn't shown.
        QTest::newRow("http without message") << 0 << QStringLiteral("Server error (401)");
        QTest::newRow("http with message") << 1 << QStringLiteral("Invalid Refresh Token");
        QTest::newRow("not signed in") << 2 << QStringLiteral("Not signed in");
        QTest::newRow("malformed") << 3 << QStringLiteral("Unexpected server response");
    }

    void errorDescriptions()
    {
        QFETCH(int, which);
        QFETCH(QString, description);
        const BackendError errors[]
            = {BackendError::http(401, {}), BackendError::http(401, QStringLiteral("Invalid Refresh Token")),
                BackendError::notSignedIn(), BackendError::malformedResponse()};
        QCOMPARE(errors[which].description(), description);
    }
};

QTEST_GUILESS_MAIN(TestUserSession)
#include "TestUserSession.moc"
