#include "Platform/Speech/Whisper/WhisperComputePool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include <omp.h>

namespace {

std::atomic<int> whisperPoolThreads {2};

// How long a waiting thread polls before it sleeps: the gaps between the loops of one decoder
// step are shorter, the gaps between steps and jobs longer.
constexpr auto whisperSpin = std::chrono::microseconds(50);

// The most chunks a loop is cut into: enough that the compute thread can take over the work of a
// helper that waits for a core, few enough that each chunk stays a product worth its call.
constexpr std::int64_t whisperMostChunks = 8;

// Which thread of the pool this is (0 the compute thread, 1 the helper; −1 any other thread), and
// whether it is inside a shared loop.
thread_local int whisperMember = -1;
thread_local bool whisperInLoop = false;

// Waits until `ready()`, polling for a moment and then sleeping on `value` while it is unchanged.
template <typename T, typename Ready> void whisperAwait(const std::atomic<T>& value, Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + whisperSpin;
    for (int polls = 0; !ready(); ++polls) {
        if (polls % 64 == 63 && std::chrono::steady_clock::now() > until) {
            const T seen = value.load(std::memory_order_acquire);
            if (!ready())
                value.wait(seen, std::memory_order_acquire);
            continue;
        }
#if defined(__x86_64__)
        __builtin_ia32_pause();
#endif
    }
}

// One shared loop, handed from the compute thread to the helper.
struct WhisperLoop
{
    const WhisperComputePool::Body* body = nullptr;
    std::int64_t count = 0;
    std::int64_t chunks = 0;
    std::atomic<std::int64_t> next {0};
    std::exception_ptr helperError;

    // Takes chunks until none is left.
    void share(int thread)
    {
        for (std::int64_t chunk; (chunk = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
            (*body)(count * chunk / chunks, count * (chunk + 1) / chunks, thread);
    }
};

// The compute thread: the only thread that runs the network, so that it and its one helper are
// every thread the network ever computes on.
class WhisperComputeThread
{
public:
    WhisperComputeThread()
        : m_helper([this] { help(); })
        , m_thread([this] { serve(); })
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
        m_helperStopping.store(true);
        m_region.fetch_add(phases, std::memory_order_release);
        m_region.notify_all();
        m_helper.join();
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

    // On the compute thread, inside a job.
    void parallelFor(std::int64_t chunks, std::int64_t count, const WhisperComputePool::Body& body)
    {
        m_loop.body = &body;
        m_loop.count = count;
        m_loop.chunks = chunks;
        m_loop.next.store(0, std::memory_order_relaxed);
        m_loop.helperError = nullptr;
        const std::uint32_t open = m_region.load(std::memory_order_relaxed) / phases * phases + phases;
        m_region.store(open, std::memory_order_release);
        m_region.notify_one();
        whisperInLoop = true;
        std::exception_ptr error;
        try {
            m_loop.share(0);
        } catch (...) {
            error = std::current_exception();
            m_loop.next.store(chunks, std::memory_order_relaxed);
        }
        whisperInLoop = false;
        // A helper that has not joined yet finds the loop closed; one that has is waited for.
        std::uint32_t expected = open;
        if (!m_region.compare_exchange_strong(expected, open + closed, std::memory_order_acq_rel))
            whisperAwait(m_helperDone, [&] { return m_helperDone.load(std::memory_order_acquire) == open; });
        if (!error)
            error = m_loop.helperError;
        if (error)
            std::rethrow_exception(error);
    }

private:
    struct Pending
    {
        const std::function<void()>* job;
        std::exception_ptr error;
        bool finished = false;
    };

    // m_region counts loops in steps of `phases`; the low part says whether the current one is
    // open, joined by the helper or closed by the compute thread.
    static constexpr std::uint32_t phases = 4;
    static constexpr std::uint32_t joined = 1;
    static constexpr std::uint32_t closed = 2;

    void serve()
    {
        whisperMember = 0;
        // The matrix library and any OpenMP loop run on this thread alone: no OpenMP team is started.
        omp_set_num_threads(1);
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

    void help()
    {
        whisperMember = 1;
        whisperInLoop = true;
        omp_set_num_threads(1);
        std::uint32_t seen = 0;
        for (;;) {
            whisperAwait(m_region, [&] { return m_region.load(std::memory_order_acquire) / phases != seen / phases; });
            std::uint32_t open = m_region.load(std::memory_order_acquire);
            seen = open;
            if (m_helperStopping.load())
                return;
            if (open % phases != 0 || !m_region.compare_exchange_strong(open, open + joined, std::memory_order_acq_rel))
                continue;
            try {
                m_loop.share(1);
            } catch (...) {
                m_loop.helperError = std::current_exception();
                m_loop.next.store(m_loop.chunks, std::memory_order_relaxed);
            }
            m_helperDone.store(open, std::memory_order_release);
            m_helperDone.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::deque<Pending*> m_jobs;
    bool m_stopping = false;
    WhisperLoop m_loop;
    std::atomic<std::uint32_t> m_region {0};
    std::atomic<std::uint32_t> m_helperDone {0};
    std::atomic<bool> m_helperStopping {false};
    std::thread m_helper;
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

void WhisperComputePool::parallelFor(std::int64_t count, std::int64_t grain, const Body& body)
{
    if (count <= 0)
        return;
    const std::int64_t chunks = std::min(whisperMostChunks, count / std::max<std::int64_t>(1, grain));
    if (chunks < 2 || whisperMember != 0 || whisperInLoop || whisperPoolThreads.load() < 2) {
        body(0, count, std::max(0, whisperMember));
        return;
    }
    whisperComputeThread().parallelFor(chunks, count, body);
}
