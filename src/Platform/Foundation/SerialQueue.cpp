/*
 * Runs jobs one at a time, in the order they were queued, on a thread of its own. async appends
 * under the mutex and wakes the worker, which takes a job out under the lock but runs it unlocked,
 * so a job may itself call async. The destructor waits until the jobs still queued have run.
 */
#include "Platform/Foundation/SerialQueue.h"

#include "Platform/Foundation/Log.h"

#include <pthread.h>

SerialQueue::SerialQueue(QString label)
    : m_label(std::move(label))
{
    m_worker = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes; the label's tail is the telling part.
    QByteArray name = m_label.toUtf8();
    if (name.startsWith("mirvane."))
        name = name.mid(8);
    pthread_setname_np(m_worker.native_handle(), name.left(15).constData());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_condition.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void SerialQueue::async(std::function<void()> fn)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(fn));
    }
    m_condition.notify_one();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_condition.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Tests the list, not m_stopping, so that a stopping queue runs its remaining jobs
            // before the worker ends.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // A job that throws must not take the queue down with it.
        try {
            job();
        } catch (const std::exception& error) {
            mlog(QStringLiteral("✗ %1: job failed: %2").arg(m_label, QString::fromUtf8(error.what())));
        }
    }
}
