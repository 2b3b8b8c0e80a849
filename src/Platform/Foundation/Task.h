#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/TaskScope.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>

// What the code running inside a Task can ask about itself. Outside a task there is no stop
// token and nothing is ever cancelled.
namespace CurrentTask {

std::stop_token stopToken();
bool isCancelled();
// Throws CancelledError when the current task was cancelled.
void checkCancellation();
// Sleeps for `seconds` of `clock`'s time or until the current task is cancelled; false when
// cancelled.
bool sleep(const Clock& clock, double seconds);

// Installs `token` as the calling thread's current stop token for the scope's lifetime.
class Scope
{
public:
    explicit Scope(std::stop_token token);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    std::stop_token m_previous;
};

} // namespace CurrentTask

// A unit of work started on its own worker thread of a TaskScope: wait for its value, wait with a deadline,
// or ask it to stop (cooperatively, through its stop token). Copies share the same work.
template <typename T> class Task
{
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State
    {
        std::mutex mutex;
        std::condition_variable finishedCondition;
        bool finished = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::stop_source stopSource;

        void finish(std::optional<Stored> result, std::exception_ptr failure)
        {
            {
                std::lock_guard lock(mutex);
                value = std::move(result);
                error = failure;
                finished = true;
            }
            finishedCondition.notify_all();
        }
    };

public:
    Task() = default;

    // Starts `work` on a new worker thread owned by `scope`. Inside it, CurrentTask reports this
    // task's token. In a scope that is shut down the work never runs and the task ends cancelled.
    static Task start(TaskScope& scope, std::function<T()> work)
    {
        Task task(std::make_shared<State>());
        auto body = [state = task.m_state, work = std::move(work)]() mutable {
            CurrentTask::Scope current(state->stopSource.get_token());
            std::optional<Stored> value;
            std::exception_ptr error;
            try {
                if constexpr (std::is_void_v<T>) {
                    work();
                    value.emplace();
                } else {
                    value.emplace(work());
                }
            } catch (...) {
                error = std::current_exception();
            }
            // What the work captured goes before anyone can see the task finished.
            work = nullptr;
            state->finish(std::move(value), error);
        };
        if (!scope.launch(task.m_state->stopSource, std::move(body))) {
            task.m_state->stopSource.request_stop();
            task.m_state->finish(std::nullopt, std::make_exception_ptr(CancelledError()));
        }
        return task;
    }

    bool isValid() const { return m_state != nullptr; }

    bool isFinished() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->finished;
    }

    void cancel() { m_state->stopSource.request_stop(); }
    bool isCancelled() const { return m_state->stopSource.stop_requested(); }

    // Blocks until the work finishes; returns its value or rethrows its error.
    T wait() const
    {
        std::unique_lock lock(m_state->mutex);
        m_state->finishedCondition.wait(lock, [&] { return m_state->finished; });
        return result(lock);
    }

    // Blocks until the work finishes or the deadline passes. Returns false on time-out.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->finishedCondition.wait_until(lock, deadline, [&] { return m_state->finished; });
    }

    bool waitFor(double seconds) const
    {
        return waitUntil(std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
    }

private:
    explicit Task(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    T result(std::unique_lock<std::mutex>&) const
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>)
            return *m_state->value;
    }

    std::shared_ptr<State> m_state;
};
