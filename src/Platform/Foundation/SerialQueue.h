#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

// One worker thread that runs jobs one after another, in the order they were queued: the
// home of an object whose calls must be serialized. The destructor finishes queued jobs.
class SerialQueue
{
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return m_label; }

    // Queues fn and returns at once.
    void async(std::function<void()> fn);

    // Queues fn and returns a future of its value (or of what it threw).
    template <typename F> auto submit(F fn) -> std::future<std::invoke_result_t<F>>
    {
        using Result = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(fn));
        std::future<Result> future = task->get_future();
        async([task] { (*task)(); });
        return future;
    }

    // Runs fn on the queue and waits for it. Calling it from the queue's own thread runs fn
    // at once rather than deadlocking.
    template <typename F> auto sync(F fn) -> std::invoke_result_t<F>
    {
        if (isCurrent())
            return fn();
        return submit(std::move(fn)).get();
    }

    // Whether the calling thread is this queue's worker.
    bool isCurrent() const { return std::this_thread::get_id() == m_worker.get_id(); }

private:
    void run();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
};
