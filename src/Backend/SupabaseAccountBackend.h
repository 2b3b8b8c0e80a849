#pragma once

#include "Backend/AccountBackend.h"
#include "Backend/BackendConfig.h"
#include "Platform/Http/HttpClient.h"

#include <QJsonObject>

class Clock;

// The hosted backend's account API. Keeps no state: each call builds a request, sends it and
// turns the answer into a session or an error.
class SupabaseAccountBackend final : public AccountBackend
{
public:
    SupabaseAccountBackend(BackendConfig config, const HttpClient& http, Clock& clock);

    const BackendConfig& config() const { return m_config; }

    // Callbacks come only under this scheme (any case) and host (exactly).
    static constexpr const char* callbackScheme = "mirvane";
    static constexpr const char* callbackHost = "auth";

    QUrl signInURL(const std::optional<QString>& challenge, const QString& state) const override;
    std::optional<QString> handoffCode(const QString& callbackUrl) const override;
    std::optional<UserSession> session(const QString& callbackUrl) const override;
    QStringList callbackStates(const QString& callbackUrl) const override;

    UserSession redeemHandoff(const QString& code, const std::optional<QString>& verifier) const override;
    UserSession refresh(const UserSession& session) const override;
    void signOut(const UserSession& session) const override;

    // The payload of a JWT as a JSON object; empty when it cannot be read. The signature is
    // not checked: the claims only name the account on this machine.
    static QJsonObject jwtClaims(const QString& token);

private:
    // Sends the request; returns the body of a 2xx answer.
    QByteArray run(const HttpRequest& request) const;

    BackendConfig m_config;
    const HttpClient& m_http;
    Clock& m_clock;
};
