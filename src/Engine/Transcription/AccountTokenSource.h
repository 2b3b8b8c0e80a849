#pragma once

#include "Engine/Transcription/AccessTokenSource.h"

class AccountManager;

// The account manager's session as the cloud clients need it.
class AccountTokenSource final : public AccessTokenSource
{
public:
    explicit AccountTokenSource(AccountManager& account);

    // The access token of AccountManager::validSession(); its errors pass through.
    QString validAccessToken() override;

private:
    AccountManager& m_account;
};
