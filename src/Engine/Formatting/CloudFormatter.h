#pragma once

#include "Backend/BackendConfig.h"
#include "Engine/Formatting/TextFormatter.h"
#include "Platform/Foundation/Error.h"

class AccountManager;
class Clock;
class HttpClient;
class UserDefaults;

// The fast-mode formatter: the hosted formatting function cleans the transcript, and the
// answer is kept only while it still is the transcript. Keeps no state between calls.
class CloudFormatter final : public TextFormatter
{
public:
    // A refused or unusable answer; the description is the message.
    class CloudError : public MirvaneError
    {
    public:
        using MirvaneError::MirvaneError;
    };

    static constexpr double timeoutSeconds = 8.0;

    CloudFormatter(AccountManager& account, BackendConfig config, const HttpClient& http, const UserDefaults& defaults,
        const Clock& clock);

    // From a worker. Throws the account's, the transport's or a CloudError.
    QString format(const QString& text, const QStringList& hints, const FormattingStyle& style) override;

    // "rewrite" when the setting holds exactly that text, else "clean".
    static QString mode(const UserDefaults& defaults);

private:
    AccountManager& m_account;
    BackendConfig m_config;
    const HttpClient& m_http;
    const UserDefaults& m_defaults;
    const Clock& m_clock;
};
