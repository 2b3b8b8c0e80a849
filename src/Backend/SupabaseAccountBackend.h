#pragma once

#include "Backend/AccountBackend.h"
#include "Platform/Foundation/RuntimeSettings.h"
#include "Platform/Http/HttpClient.h"

#include <QJsonObject>

class Clock;

// The hosted backend's account API. Keeps no state: each call builds a request, sends it and
// turns the answer into a session or an error.
class SupabaseAccountBackend final : public AccountBackend
{
public:
    // Shared by every client of the hosted backend.
    struct Config
    {
        QUrl baseURL;
        QString apiKey;
        QUrl signInURL;

        bool operator==(const Config& other) const = default;

        // The build's backend address and client key; the sign-in page is MIRVANE_SIGNIN_URL
        // when that is an https address, else the website's login page.
        static Config production(const RuntimeSettings& settings);

        // `path` appended to the base URL as one more path component.
        QUrl endpoint(const QString& path) const;
        // A POST to the endpoint with the "apikey" and JSON "Content-Type" headers and the
        // compact body (none when `body` is null), time-out 60 s.
        HttpRequest request(const QString& path, const QJsonObject* body) const;
    };

    SupabaseAccountBackend(Config config, const HttpClient& http, Clock& clock);

    const Config& config() const { return m_config; }

    QUrl signInURL(const std::optional<QString>& challenge) const override;
    std::optional<QString> handoffCode(const QString& callbackUrl) const override;
    std::optional<UserSession> session(const QString& callbackUrl) const override;

    UserSession redeemHandoff(const QString& code, const std::optional<QString>& verifier) const override;
    UserSession refresh(const UserSession& session) const override;
    void signOut(const UserSession& session) const override;

    // The payload of a JWT as a JSON object; empty when it cannot be read. The signature is
    // not checked: the claims only name the account on this machine.
    static QJsonObject jwtClaims(const QString& token);

private:
    // Sends the request; returns the body of a 2xx answer.
    QByteArray run(const HttpRequest& request) const;

    Config m_config;
    const HttpClient& m_http;
    Clock& m_clock;
};
