#pragma once

#include "Platform/Keychain/Keychain.h"

// One generic-password item of the keychain, addressed by service and account. A plain value:
// every read goes to the keychain and every write replaces the stored bytes at once.
class KeychainItem
{
public:
    KeychainItem(Keychain& keychain, QString service, QString account)
        : m_keychain(&keychain)
        , m_service(std::move(service))
        , m_account(std::move(account))
    {
    }

    Keychain& keychain() const { return *m_keychain; }
    const QString& service() const { return m_service; }
    const QString& account() const { return m_account; }

    KeychainRead read() const { return m_keychain->read(m_service, m_account); }
    bool write(const QByteArray& data, QString* error = nullptr) const
    {
        return m_keychain->write(m_service, m_account, data, error);
    }
    bool remove(QString* error = nullptr) const { return m_keychain->remove(m_service, m_account, error); }

    bool operator==(const KeychainItem& other) const
    {
        return m_service == other.m_service && m_account == other.m_account;
    }

private:
    Keychain* m_keychain;
    QString m_service;
    QString m_account;
};
