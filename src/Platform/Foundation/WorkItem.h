#pragma once

#include <atomic>
#include <memory>

// Handle of a delayed job: cancelling it before it fires means it never runs.
// Copies share the same job. A default-constructed item refers to nothing.
class WorkItem
{
public:
    WorkItem() = default;

    static WorkItem make() { return WorkItem(std::make_shared<std::atomic<bool>>(false)); }

    void cancel()
    {
        if (m_cancelled)
            m_cancelled->store(true);
    }
    bool isCancelled() const { return m_cancelled && m_cancelled->load(); }
    bool isValid() const { return m_cancelled != nullptr; }

private:
    explicit WorkItem(std::shared_ptr<std::atomic<bool>> flag)
        : m_cancelled(std::move(flag))
    {
    }

    std::shared_ptr<std::atomic<bool>> m_cancelled;
};
