/*
 * Runs posted jobs and timed items on the thread that calls in, against a time that is a plain
 * number moved by advance(). Jobs are taken out under the mutex but run with it released, so they
 * can post or schedule more without a deadlock.
 */
#include "Fakes/ManualMainQueue.h"

#include <algorithm>
#include <chrono>

ManualMainQueue::ManualMainQueue()
    : m_mainThread(std::this_thread::get_id())
{
}

void ManualMainQueue::post(std::function<void()> fn)
{
    // Notified under the lock, so that a test that saw the job may destroy the queue at once.
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(fn));
    m_posted.notify_all();
}

WorkItem ManualMainQueue::after(double seconds, std::function<void()> fn)
{
    WorkItem item = WorkItem::make();
    std::lock_guard lock(m_mutex);
    // A negative delay counts as zero. The order number settles ties, so items due together fire
    // in the order they were scheduled. Even an item without delay needs an advance(), as
    // runPending() does not look at this list.
    m_delayed.push_back({m_now + std::max(0.0, seconds), m_order++, item, std::move(fn)});
    return item;
}

int ManualMainQueue::runPending()
{
    int ran = 0;
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.empty())
                return ran;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
        ++ran;
    }
}

void ManualMainQueue::advance(double seconds)
{
    const double target = m_now + seconds;
    for (;;) {
        runPending();
        Delayed next;
        {
            std::lock_guard lock(m_mutex);
            auto due = std::min_element(m_delayed.begin(), m_delayed.end(), [](const Delayed& a, const Delayed& b) {
                return a.due < b.due || (a.due == b.due && a.order < b.order);
            });
            if (due == m_delayed.end() || due->due > target)
                break;
            next = std::move(*due);
            m_delayed.erase(due);
            // Time stands at the item's own deadline while it runs, so what it schedules counts
            // from there. In an advance(5) from 10, an item due at 12 that schedules another for 1
            // second later sees it fire at 13, within the same call.
            m_now = std::max(m_now, next.due);
        }
        if (!next.item.isCancelled())
            next.fn();
    }
    m_now = target;
    runPending();
}

bool ManualMainQueue::runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(timeoutSeconds * 1000));
    for (;;) {
        runPending();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // `done` may turn true without anything being posted (a worker finishing), so look
        // again after a short slice.
        std::unique_lock lock(m_mutex);
        m_posted.wait_for(lock, std::chrono::milliseconds(2), [this] { return !m_jobs.empty(); });
    }
}

bool ManualMainQueue::waitForPosted(int count, double patienceSeconds)
{
    std::unique_lock lock(m_mutex);
    return m_posted.wait_for(
        lock, std::chrono::duration<double>(patienceSeconds), [&] { return static_cast<int>(m_jobs.size()) >= count; });
}

int ManualMainQueue::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_jobs.size());
}

int ManualMainQueue::delayedCount() const
{
    std::lock_guard lock(m_mutex);
    // Cancelled items stay in the list until time reaches their deadline, so they are left out of
    // the count here.
    return static_cast<int>(
        std::count_if(m_delayed.begin(), m_delayed.end(), [](const Delayed& d) { return !d.item.isCancelled(); }));
}
