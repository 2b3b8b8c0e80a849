#pragma once

#include "Platform/Keychain/Keychain.h"

// Keychain over libsecret (the Secret Service of gnome-keyring or KWallet). Items carry the
// attributes "service" and "account" of the schema "app.mirvane.GenericPassword" and are
// stored in the default collection.
class SecretServiceKeychain final : public Keychain
{
public:
    bool isAvailable() const override;
    KeychainRead read(const QString& service, const QString& account) const override;
    bool write(
        const QString& service, const QString& account, const QByteArray& data, QString* error = nullptr) override;
    bool remove(const QString& service, const QString& account, QString* error = nullptr) override;
};
