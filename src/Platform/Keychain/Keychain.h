#pragma once

#include <QByteArray>
#include <QString>

// What a keychain read found. `unavailable` (no secret service, a locked collection, any
// other failure) is distinct from `absent`, so that an owner never overwrites a value it
// merely could not read.
enum class KeychainStatus { found, absent, unavailable };

struct KeychainRead
{
    KeychainStatus status = KeychainStatus::absent;
    QByteArray data;
    // Why the keychain was unavailable; never contains the secret.
    QString error;

    bool isFound() const { return status == KeychainStatus::found; }
    bool isAbsent() const { return status == KeychainStatus::absent; }
    bool isUnavailable() const { return status == KeychainStatus::unavailable; }
};

// The desktop's secret store: generic-password items addressed by service and account.
// Calls block until the store answers; callable from any thread.
class Keychain
{
public:
    virtual ~Keychain() = default;

    // Whether the store can be reached and is unlocked right now.
    virtual bool isAvailable() const = 0;
    virtual KeychainRead read(const QString& service, const QString& account) const = 0;
    // Replaces the item's data, creating it when missing (never a second item). False, with the
    // reason in `error`, when nothing was stored.
    virtual bool write(const QString& service, const QString& account, const QByteArray& data, QString* error = nullptr)
        = 0;
    // Deletes the item; deleting a missing item succeeds. False when the store was unavailable.
    virtual bool remove(const QString& service, const QString& account, QString* error = nullptr) = 0;
};
