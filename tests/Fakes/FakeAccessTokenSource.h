#pragma once

#include "Engine/Transcription/AccessTokenSource.h"
#include "Platform/Foundation/Error.h"

// An account that hands out "token-1", or throws NotSignedIn once `signedOut` is set; it
// counts the calls.
class FakeAccessTokenSource final : public AccessTokenSource
{
public:
    class NotSignedIn : public MirvaneError
    {
    public:
        NotSignedIn()
            : MirvaneError(QStringLiteral("not signed in"))
        {
        }
    };

    QString validAccessToken() override
    {
        ++calls;
        if (signedOut)
            throw NotSignedIn();
        return QStringLiteral("token-1");
    }

    int calls = 0;
    bool signedOut = false;
};
