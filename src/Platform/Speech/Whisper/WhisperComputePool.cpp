#include "Platform/Speech/Whisper/WhisperComputePool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include <omp.h>

namespace {

std::atomic<int> whisperPoolThreads {2};

// The compute thread: the only thread that starts OpenMP work, so that its one team (this thread
// plus at most one helper) is every thread the network ever computes on.
class WhisperComputeThread
{
public:
    WhisperComputeThread()
        : m_thread([this] { serve(); })
    {
    }

    ~WhisperComputeThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

    void run(const std::function<void()>& job)
    {
        Pending pending {&job};
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(&pending);
        }
        m_wake.notify_all();
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return pending.finished; });
        if (pending.error)
            std::rethrow_exception(pending.error);
    }

private:
    struct Pending
    {
        const std::function<void()>* job;
        std::exception_ptr error;
        bool finished = false;
    };

    void serve()
    {
        for (;;) {
            Pending* pending = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                pending = m_jobs.front();
                m_jobs.pop_front();
            }
            omp_set_num_threads(whisperPoolThreads.load());
            try {
                (*pending->job)();
            } catch (...) {
                pending->error = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                pending->finished = true;
            }
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::deque<Pending*> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

WhisperComputeThread& whisperComputeThread()
{
    static WhisperComputeThread thread;
    return thread;
}

} // namespace

int WhisperComputePool::threads()
{
    return whisperPoolThreads.load();
}

void WhisperComputePool::setThreads(int threads)
{
    whisperPoolThreads.store(threads < 2 ? 1 : 2);
}

void WhisperComputePool::run(const std::function<void()>& job)
{
    auto& thread = whisperComputeThread();
    if (thread.isCurrent()) {
        job();
        return;
    }
    thread.run(job);
}
