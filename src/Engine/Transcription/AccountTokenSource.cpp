/*
 * Asks for the session anew on each call and keeps no copy of the token.
 */
#include "Engine/Transcription/AccountTokenSource.h"

#include "Backend/AccountManager.h"

AccountTokenSource::AccountTokenSource(AccountManager& account)
    : m_account(account)
{
}

QString AccountTokenSource::validAccessToken()
{
    return m_account.validSession().accessToken;
}
