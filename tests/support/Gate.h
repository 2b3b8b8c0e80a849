#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

// Holds the threads that pass it until the test opens it; tells how many are held.
class Gate
{
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_condition.notify_all();
    }

    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_condition.wait(lock, [this] { return m_open; });
        --m_waiting;
    }

    // As pass(), unless `stop` is requested before the gate opens: false then.
    bool pass(std::stop_token stop)
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        const bool opened = m_condition.wait(lock, stop, [this] { return m_open; });
        --m_waiting;
        return opened;
    }

    int waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_condition;
    bool m_open = false;
    int m_waiting = 0;
};
