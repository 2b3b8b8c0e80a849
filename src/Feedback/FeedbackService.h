#pragma once

#include "Backend/BackendConfig.h"

#include <array>
#include <functional>

class AccountManager;
class InstallIdentity;
class MainQueue;

// Sends what the user writes in the feedback sheet to the backend, with a little context and,
// when someone is signed in, their access token. Keeps nothing between calls.
class FeedbackService final
{
public:
    enum class Kind { bug, idea, help, other };
    static constexpr std::array<Kind, 4> allKinds {Kind::bug, Kind::idea, Kind::help, Kind::other};

    static constexpr int maxMessageCharacters = 4000;

    // `isSecondEarEnabled` tells whether the second ear is switched on at the time of a send.
    FeedbackService(AccountManager& account, const InstallIdentity& identity, BackendConfig config,
        const HttpClient& http, MainQueue& mainQueue, std::function<bool()> isSecondEarEnabled);
    FeedbackService(const FeedbackService&) = delete;
    FeedbackService& operator=(const FeedbackService&) = delete;

    // From a worker. Returns when the backend accepted the message; throws FeedbackError, or
    // HttpTransportError when the exchange itself failed. `email` may be empty.
    void send(Kind kind, const QString& message, const QString& email) const;

private:
    AccountManager& m_account;
    const InstallIdentity& m_identity;
    BackendConfig m_config;
    const HttpClient& m_http;
    MainQueue& m_mainQueue;
    std::function<bool()> m_isSecondEarEnabled;
};

// The transmitted form: "bug", "idea", "help", "other".
QString toString(FeedbackService::Kind kind);
