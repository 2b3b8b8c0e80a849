#pragma once

#include "Platform/Accessibility/Accessibility.h"

#include <QHash>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Accessibility answers set by the test, per process id. A held fake blocks every query until
// the test releases it. Records the process ids it was asked about and the threads it ran on.
class FakeAccessibility final : public Accessibility
{
public:
    void setDocumentUrl(qint64 pid, AccessibilityText answer)
    {
        std::lock_guard lock(m_mutex);
        m_documents.insert(pid, std::move(answer));
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_condition.notify_all();
    }

    bool isAvailable() const override { return true; }
    AccessibilityText activeDocumentUrl(qint64 pid) override
    {
        std::unique_lock lock(m_mutex);
        m_asked.push_back(pid);
        m_threads.push_back(std::this_thread::get_id());
        ++m_started;
        m_condition.notify_all();
        m_condition.wait(lock, [this] { return !m_held; });
        ++m_finished;
        m_condition.notify_all();
        return m_documents.value(pid);
    }

    std::vector<qint64> asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    // Waits until `count` queries have finished.
    void waitForFinished(int count)
    {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [&] { return m_finished >= count; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    QHash<qint64, AccessibilityText> m_documents;
    bool m_held = false;
    int m_started = 0;
    int m_finished = 0;
    std::vector<qint64> m_asked;
    std::vector<std::thread::id> m_threads;
};
