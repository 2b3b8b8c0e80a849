#pragma once

#include "Platform/Foundation/Clock.h"

#include <mutex>

// A clock that moves only when the test moves it.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC))
        : m_now(std::move(start))
    {
    }

    QDateTime now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    double uptime() const override
    {
        std::lock_guard lock(m_mutex);
        return m_uptime;
    }

    void set(const QDateTime& now)
    {
        std::lock_guard lock(m_mutex);
        m_now = now;
    }
    void advance(double seconds)
    {
        std::lock_guard lock(m_mutex);
        m_now = m_now.addMSecs(static_cast<qint64>(seconds * 1000.0));
        m_uptime += seconds;
    }

private:
    mutable std::mutex m_mutex;
    QDateTime m_now;
    double m_uptime = 1000.0;
};
