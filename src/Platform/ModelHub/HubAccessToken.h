#pragma once

#include "Platform/Keychain/KeychainItem.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>

// The user's access token for gated repositories on the model hub: HF_TOKEN from the
// environment when it is set, else the one the user gave in Settings, kept in the keyring
// (never in a file, never logged). Any thread.
class HubAccessToken
{
public:
    HubAccessToken(Keychain& keychain, const std::optional<QString>& environmentToken);

    // Empty when there is none.
    QByteArray current() const;
    bool isFromEnvironment() const { return !m_environment.isEmpty(); }
    // Whether the keyring holds one.
    bool isStored() const;
    // Keeps the token in the keyring; an empty one removes it. False, with the reason, when the
    // keyring took nothing or the text is no token.
    bool store(const QByteArray& token, QString* error = nullptr);

private:
    std::optional<QByteArray> stored() const;

    KeychainItem m_item;
    const QByteArray m_environment;
    mutable std::mutex m_mutex;
    // The keyring's answer, once read; the keyring is asked once, not at every request.
    mutable std::optional<QByteArray> m_cached;
};
