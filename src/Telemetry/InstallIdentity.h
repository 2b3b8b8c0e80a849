#pragma once

#include "Platform/Keychain/KeychainItem.h"

#include <mutex>

// One stable, anonymous identifier per installation: a lower-case UUID kept in the keychain
// item ("app.mirvane.telemetry", "install-id").
class InstallIdentity final
{
public:
    explicit InstallIdentity(Keychain& keychain);
    InstallIdentity(const InstallIdentity&) = delete;
    InstallIdentity& operator=(const InstallIdentity&) = delete;

    // Worked out on first use (from any thread), then the same for the life of this object.
    // A stored non-empty UTF-8 text is used as it is; otherwise a new identifier is made and
    // stored, except when the keychain is unavailable: then this run uses it without writing,
    // so an identifier that merely could not be read is never replaced.
    QString current() const;

private:
    KeychainItem m_item;
    mutable std::once_flag m_once;
    mutable QString m_value;
};
