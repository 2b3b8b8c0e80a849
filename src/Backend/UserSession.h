#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A signed-in user as the auth service issued it.
struct UserSession
{
    // Seconds before expiry from which a session counts as due for renewal.
    static constexpr double renewalMarginSeconds = 120.0;

    QString userId;
    std::optional<QString> email;
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;

    bool operator==(const UserSession& other) const = default;

    // Stored form: "userId", "email" (only when present), "accessToken", "refreshToken",
    // "expiresAt" (seconds since 2001).
    QJsonObject toJson() const;
    // Absent unless "userId", both tokens and "expiresAt" are there with their types; a null
    // "email" is no e-mail.
    static std::optional<UserSession> fromJson(const QJsonObject& object);

    // Later than `expiresAt` minus the renewal margin.
    bool isDue(const QDateTime& now) const;
    // How log lines name the account: the e-mail, else the user id.
    QString displayName() const;
};
