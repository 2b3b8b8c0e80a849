/*
 * Turns a session into its stored form and back, and tells when it needs renewal. toJson() and
 * fromJson() share their key names and JsonCoding's date form, so a change to one needs the same
 * change in the other.
 */
#include "Backend/UserSession.h"

#include "Platform/Foundation/JsonCoding.h"

QJsonObject UserSession::toJson() const
{
    QJsonObject object {
        {QStringLiteral("userId"), userId},
        {QStringLiteral("accessToken"), accessToken},
        {QStringLiteral("refreshToken"), refreshToken},
        {QStringLiteral("expiresAt"), JsonCoding::encodeDate(expiresAt)},
    };
    if (email)
        object.insert(QStringLiteral("email"), *email);
    return object;
}

std::optional<UserSession> UserSession::fromJson(const QJsonObject& object)
{
    const QJsonValue userId = object.value(QStringLiteral("userId"));
    const QJsonValue accessToken = object.value(QStringLiteral("accessToken"));
    const QJsonValue refreshToken = object.value(QStringLiteral("refreshToken"));
    const auto expiresAt = JsonCoding::decodeDate(object.value(QStringLiteral("expiresAt")));
    const QJsonValue email = object.value(QStringLiteral("email"));
    if (!userId.isString() || !accessToken.isString() || !refreshToken.isString() || !expiresAt)
        return std::nullopt;
    // A missing or null e-mail is accepted, but one of another type makes the whole record
    // unreadable.
    if (!email.isUndefined() && !email.isNull() && !email.isString())
        return std::nullopt;
    UserSession session;
    session.userId = userId.toString();
    if (email.isString())
        session.email = email.toString();
    session.accessToken = accessToken.toString();
    session.refreshToken = refreshToken.toString();
    session.expiresAt = *expiresAt;
    return session;
}

bool UserSession::isDue(const QDateTime& now) const
{
    // The margin becomes 120000 ms. A session that expires at 12:00:00 is due just after 11:58:00,
    // and not yet at 11:58:00 itself.
    return now > expiresAt.addMSecs(-qint64(renewalMarginSeconds * 1000));
}

QString UserSession::displayName() const
{
    return email ? *email : userId;
}
