#pragma once

#include "Platform/Events/EvdevKeyboards.h"

#include <condition_variable>
#include <deque>
#include <mutex>

// Keyboards whose keys the test hands over; `refusal` set makes open() fail with it.
class FakeEvdevKeyboards final : public EvdevKeyboards
{
public:
    QString refusal;

    bool open(QString& error) override
    {
        error = refusal;
        return refusal.isEmpty();
    }
    std::vector<EvdevKey> next() override
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || !m_pending.empty(); });
        if (m_closed)
            return {};
        std::vector<EvdevKey> keys(m_pending.front());
        m_pending.pop_front();
        m_changed.notify_all();
        return keys;
    }
    void close() override
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

    // Hands one read's keys to the reader and waits until it took them.
    void press(std::vector<EvdevKey> keys)
    {
        std::unique_lock lock(m_mutex);
        m_pending.push_back(std::move(keys));
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_closed || m_pending.empty(); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<EvdevKey>> m_pending;
    bool m_closed = false;
};
