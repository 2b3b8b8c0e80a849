#pragma once

#include <QString>

// The signed-in user's session as the cloud clients need it: a bearer token that is valid now.
class AccessTokenSource
{
public:
    virtual ~AccessTokenSource() = default;

    // Blocking, called from a worker; renews the session first when it is about to expire.
    // Throws the account's error (for example "not signed in") when there is no valid session.
    virtual QString validAccessToken() = 0;
};
