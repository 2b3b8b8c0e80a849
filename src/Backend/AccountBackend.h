#pragma once

#include "Backend/UserSession.h"

#include <QStringList>
#include <QUrl>

#include <optional>

// A session issuer, as the account manager sees it. The parsers take the callback URL as the
// text that was delivered, because their host test is case-sensitive and QUrl lowers hosts.
// The blocking operations run on a worker; they throw BackendError or HttpTransportError.
class AccountBackend
{
public:
    virtual ~AccountBackend() = default;

    // The sign-in page, carrying the challenge when one is given, and the state value that a
    // callback of this sign-in may bring back.
    virtual QUrl signInURL(const std::optional<QString>& challenge, const QString& state) const = 0;
    // The hand-off code of a sign-in callback, if it carries one.
    virtual std::optional<QString> handoffCode(const QString& callbackUrl) const = 0;
    // The session of a callback that carries both tokens.
    virtual std::optional<UserSession> session(const QString& callbackUrl) const = 0;
    // Every state value the callback brings back, from its query and its fragment.
    virtual QStringList callbackStates(const QString& callbackUrl) const = 0;

    virtual UserSession redeemHandoff(const QString& code, const std::optional<QString>& verifier) const = 0;
    virtual UserSession refresh(const UserSession& session) const = 0;
    // Asks the service to revoke the session; returns when the request is over, whatever its outcome.
    virtual void signOut(const UserSession& session) const = 0;
};
