/*
 * Keeps items in a map keyed by service and account, with one mutex guarding the map, the
 * availability switch and the counters. Calls through the Keychain interface obey the switch, and
 * reads, writes and removals are counted even when refused. The test's own set(), contains() and
 * value() skip both the switch and the counters, so a test can prepare or inspect items while the
 * keychain is unavailable.
 */
#pragma once

#include "Platform/Keychain/Keychain.h"

#include <QList>
#include <QMap>
#include <QPair>

#include <functional>
#include <mutex>

// An in-memory keychain that can be made unavailable, and counts what it was asked to do.
class FakeKeychain final : public Keychain
{
public:
    bool isAvailable() const override
    {
        std::lock_guard lock(m_mutex);
        return m_available;
    }

    KeychainRead read(const QString& service, const QString& account) const override
    {
        std::lock_guard lock(m_mutex);
        ++m_reads;
        if (!m_available)
            return {KeychainStatus::unavailable, {}, QStringLiteral("fake keychain is unavailable")};
        const auto found = m_items.find({service, account});
        if (found == m_items.end())
            return {KeychainStatus::absent, {}, {}};
        return {KeychainStatus::found, found.value(), {}};
    }

    bool write(const QString& service, const QString& account, const QByteArray& data, QString* error) override
    {
        // The hook runs before the lock is taken, so it may block without stopping readers, or
        // call back into this object, which would deadlock on the non-recursive mutex otherwise.
        if (beforeWrite)
            beforeWrite();
        std::lock_guard lock(m_mutex);
        // Counts attempts, not successes: one refused write followed by one stored write gives
        // writes() 2 but a single entry in written().
        ++m_writes;
        if (!m_available) {
            if (error)
                *error = QStringLiteral("fake keychain is unavailable");
            return false;
        }
        // A second write to the same key replaces the item here, while m_written keeps both in
        // order.
        m_items.insert({service, account}, data);
        m_written.append({account, data});
        return true;
    }

    bool remove(const QString& service, const QString& account, QString* error) override
    {
        std::lock_guard lock(m_mutex);
        ++m_removes;
        if (!m_available) {
            if (error)
                *error = QStringLiteral("fake keychain is unavailable");
            return false;
        }
        // Removing an item that does not exist also succeeds.
        m_items.remove({service, account});
        return true;
    }

    // Called on the writing thread before each write, outside the lock: a slow keychain.
    std::function<void()> beforeWrite;

    void setAvailable(bool available)
    {
        std::lock_guard lock(m_mutex);
        m_available = available;
    }
    bool contains(const QString& service, const QString& account) const
    {
        std::lock_guard lock(m_mutex);
        return m_items.contains({service, account});
    }
    QByteArray value(const QString& service, const QString& account) const
    {
        std::lock_guard lock(m_mutex);
        // A missing item gives an empty array, just like one stored empty; contains() tells them
        // apart.
        return m_items.value({service, account});
    }
    void set(const QString& service, const QString& account, const QByteArray& data)
    {
        std::lock_guard lock(m_mutex);
        m_items.insert({service, account}, data);
    }
    int writes() const
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    // The stored writes in the order they came: account and data.
    QList<QPair<QString, QByteArray>> written() const
    {
        std::lock_guard lock(m_mutex);
        return m_written;
    }

private:
    mutable std::mutex m_mutex;
    bool m_available = true;
    QMap<QPair<QString, QString>, QByteArray> m_items;
    QList<QPair<QString, QByteArray>> m_written;
    // Mutable because read() is const but still counts.
    mutable int m_reads = 0;
    int m_writes = 0;
    int m_removes = 0;
};
