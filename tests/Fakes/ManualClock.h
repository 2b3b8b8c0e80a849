#pragma once

#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>

// A clock that moves only when the test moves it. A sleep on it ends when the test advances the
// clock past its end (or its task is cancelled); waitForSleepers() tells the test a worker has
// reached its wait.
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
        m_uptime += m_readingStep;
        m_now = m_now.addMSecs(std::llround(m_readingStep * 1000.0));
        return m_uptime;
    }

    bool sleep(double seconds, std::stop_token stop) const override
    {
        std::unique_lock lock(m_mutex);
        const double end = m_uptime + seconds;
        const auto wake = m_wakeTimes.insert(end);
        m_changed.notify_all();
        m_changed.wait(lock, stop, [&] { return m_uptime >= end; });
        m_wakeTimes.erase(wake);
        m_changed.notify_all();
        return !stop.stop_requested();
    }

    void set(const QDateTime& now)
    {
        std::lock_guard lock(m_mutex);
        m_now = now;
    }
    void advance(double seconds)
    {
        {
            std::lock_guard lock(m_mutex);
            m_now = m_now.addMSecs(static_cast<qint64>(seconds * 1000.0));
            m_uptime += seconds;
        }
        m_changed.notify_all();
    }

    // From now on every reading of the uptime first moves the clock on by `seconds`, so that
    // whatever is timed with it seems to take that long.
    void stepOnEveryReading(double seconds)
    {
        std::lock_guard lock(m_mutex);
        m_readingStep = seconds;
    }

    int sleeperCount() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_wakeTimes.size());
    }
    // Moves time to the end of the earliest sleep, if any worker sleeps; false when none does.
    bool advanceToNextWake()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_wakeTimes.empty())
                return false;
            const double wake = *m_wakeTimes.begin();
            // Rounded: the step is the sleep's length give or take a hair of floating point.
            m_now = m_now.addMSecs(std::llround(std::max(0.0, wake - m_uptime) * 1000.0));
            m_uptime = std::max(m_uptime, wake);
        }
        m_changed.notify_all();
        return true;
    }
    // Waits until at least `count` workers sleep on this clock; false if none come within
    // `patienceSeconds` (a hung worker, not a timing margin).
    bool waitForSleepers(int count = 1, double patienceSeconds = 10.0) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::duration<double>(patienceSeconds), [&] { return int(m_wakeTimes.size()) >= count; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_changed;
    mutable std::multiset<double> m_wakeTimes;
    // Readings move them (stepOnEveryReading).
    mutable QDateTime m_now;
    mutable double m_uptime = 1000.0;
    double m_readingStep = 0;
};
