/*
 * Runs keychain jobs one at a time on a worker thread, in queue order. Callers add numbered jobs
 * under the mutex; the worker takes the front one, runs it unlocked and records its number. One
 * condition variable serves both directions, waking the worker for new jobs and waiters for
 * finished ones, so changes are announced with notify_all.
 */
#include "Platform/Keychain/KeychainWriteQueue.h"

#include "Platform/Foundation/Log.h"

#include <pthread.h>

KeychainWriteQueue::KeychainWriteQueue(Keychain& keychain)
    : m_keychain(keychain)
{
    m_worker = std::thread([this] { work(); });
    pthread_setname_np(m_worker.native_handle(), "keychain writes");
}

KeychainWriteQueue::~KeychainWriteQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

void KeychainWriteQueue::write(const KeychainItem& item, QByteArray data, std::function<void(const QString&)> onFailure)
{
    {
        std::lock_guard lock(m_mutex);
        // Searches from the newest job back and stops at the first async job. With A, B waiting, a
        // new write of A replaces A's data in its old place; with A, async waiting, it is queued
        // as a third job. The job under way has left the queue and is not touched.
        for (auto job = m_jobs.rbegin(); job != m_jobs.rend() && !job->run; ++job) {
            if (job->item == item) {
                job->data = std::move(data);
                job->onFailure = std::move(onFailure);
                return;
            }
        }
    }
    Job job;
    job.item = item;
    job.data = std::move(data);
    job.onFailure = std::move(onFailure);
    enqueue(std::move(job));
}

void KeychainWriteQueue::async(std::function<void()> job)
{
    Job queued;
    queued.run = std::move(job);
    enqueue(std::move(queued));
}

void KeychainWriteQueue::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        job.number = ++m_queued;
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

KeychainRead KeychainWriteQueue::read(const KeychainItem& item)
{
    waitForWrites();
    return item.read();
}

void KeychainWriteQueue::waitForWrites()
{
    // A job that waits for the queue it runs on would wait for itself.
    if (isWorker())
        return;
    std::unique_lock lock(m_mutex);
    const std::uint64_t last = m_queued;
    // Dropped jobs never raise m_finished. If 5 were queued, 2 ran and finish() dropped 3, the
    // number stays at 2, and the idle test is what releases the waiter.
    m_changed.wait(lock, [&] { return m_finished >= last || (m_jobs.empty() && !m_running); });
}

int KeychainWriteQueue::finish(QDeadlineTimer deadline)
{
    std::deque<Job> dropped;
    {
        std::unique_lock lock(m_mutex);
        const auto done = [this] { return m_jobs.empty() && !m_running; };
        if (deadline.isForever())
            m_changed.wait(lock, done);
        else if (m_changed.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(), done))
            return 0;
        // Swapped out so that the dropped jobs are destroyed after the lock is released. Their
        // onFailure is not called.
        dropped.swap(m_jobs);
    }
    m_changed.notify_all();
    if (!dropped.empty())
        mlog(QStringLiteral("✗ the keychain did not answer in time: %1 write(s) left unsaved").arg(dropped.size()));
    return int(dropped.size());
}

void KeychainWriteQueue::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Stopping ends the loop just when the queue is empty, so the destructor's join waits
            // for the remaining jobs.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = true;
        }
        // Runs without the lock, so callers can go on queueing and a job may itself queue more.
        if (job.run) {
            job.run();
        } else {
            QString error;
            if (!job.item->write(job.data, &error) && job.onFailure)
                job.onFailure(error);
        }
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
            m_finished = job.number;
        }
        m_changed.notify_all();
    }
}
