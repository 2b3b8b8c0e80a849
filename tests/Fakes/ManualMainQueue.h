#pragma once

#include "Platform/Foundation/MainQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// A main queue that runs nothing until the test says so. The thread that constructs it is its
// "main thread". Delayed items fire when the test advances time past their deadline.
class ManualMainQueue final : public MainQueue
{
public:
    ManualMainQueue();

    void post(std::function<void()> fn) override;
    WorkItem after(double seconds, std::function<void()> fn) override;
    bool isMainThread() const override { return std::this_thread::get_id() == m_mainThread; }

    // Runs every posted job, including jobs that those jobs post. Returns how many ran.
    int runPending();
    // Moves time forward, running posted jobs and the delayed items that fall due, in order.
    void advance(double seconds);
    // Runs posted jobs as they arrive until `done` returns true or `timeoutSeconds` pass.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 10.0);

    // Waits, without running anything, until at least `count` jobs are posted; false if they do
    // not come within `patienceSeconds` (a hung worker, not a timing margin).
    bool waitForPosted(int count = 1, double patienceSeconds = 10.0);

    double now() const { return m_now; }
    int pendingCount() const;
    int delayedCount() const;

private:
    struct Delayed
    {
        double due;
        long order;
        WorkItem item;
        std::function<void()> fn;
    };

    std::thread::id m_mainThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_jobs;
    std::vector<Delayed> m_delayed;
    double m_now = 0.0;
    long m_order = 0;
};
