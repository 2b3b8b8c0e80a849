#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/WorkItem.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <variant>

// The main thread's queue of work. Services take a MainQueue& so that tests can run the queue
// by hand (tests/Fakes/ManualMainQueue).
class MainQueue
{
public:
    virtual ~MainQueue() = default;

    // Runs fn on the main thread, after what is already queued. Callable from any thread.
    virtual void post(std::function<void()> fn) = 0;
    // Runs fn on the main thread once `seconds` have passed, unless the item is cancelled first.
    virtual WorkItem after(double seconds, std::function<void()> fn) = 0;
    // Whether the calling thread is the main thread.
    virtual bool isMainThread() const = 0;
    // Main-thread-only entry points call it first. Off the main thread it logs the fault (and
    // stops a debug build); returns whether the call is on the main thread.
    bool expectMainThread(const char* entryPoint) const;

    // From a worker: runs fn on the main thread, waits for it and returns its value (or rethrows
    // what it threw). Refuses with MainQueueMisuse on the main thread, where waiting would
    // deadlock. Throws CancelledError when the calling task is cancelled before fn starts (fn
    // then never runs) or when the queue drops fn unrun (it is shut down).
    template <typename F> auto invoke(F fn) -> std::invoke_result_t<F>;
};

class MainQueueMisuse : public MirvaneError
{
public:
    MainQueueMisuse()
        : MirvaneError(QStringLiteral("MainQueue::invoke called on the main thread"))
    {
    }
};

namespace MainQueueCall {

// One invoke's hand-over between the worker and the main thread.
template <typename Result> struct Call
{
    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    enum class Phase { queued, running, done, dropped };

    std::mutex mutex;
    std::condition_variable_any condition;
    Phase phase = Phase::queued;
    std::optional<Stored> value;
    std::exception_ptr error;

    // Main thread: runs fn unless the worker gave up waiting or the job was dropped.
    template <typename F> void run(F& fn)
    {
        {
            std::lock_guard lock(mutex);
            if (phase != Phase::queued)
                return;
            phase = Phase::running;
        }
        std::optional<Stored> result;
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<Result>) {
                fn();
                result.emplace();
            } else {
                result.emplace(fn());
            }
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex);
            value = std::move(result);
            error = failure;
            phase = Phase::done;
        }
        condition.notify_all();
    }

    // The queue destroyed the job without running it.
    void drop()
    {
        {
            std::lock_guard lock(mutex);
            if (phase == Phase::queued)
                phase = Phase::dropped;
        }
        condition.notify_all();
    }

    Result wait(std::stop_token stop)
    {
        std::unique_lock lock(mutex);
        condition.wait(lock, stop, [this] { return phase == Phase::done || phase == Phase::dropped; });
        // Once fn runs, the references it holds into the worker's frame must stay valid: wait on.
        condition.wait(lock, [this] { return phase != Phase::running; });
        if (phase == Phase::queued)
            phase = Phase::dropped;
        if (phase == Phase::dropped)
            throw CancelledError();
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*value);
    }
};

template <typename Result> struct DropOnRelease
{
    std::shared_ptr<Call<Result>> call;
    ~DropOnRelease() { call->drop(); }
};

} // namespace MainQueueCall

template <typename F> auto MainQueue::invoke(F fn) -> std::invoke_result_t<F>
{
    using Result = std::invoke_result_t<F>;
    if (isMainThread())
        throw MainQueueMisuse();
    auto call = std::make_shared<MainQueueCall::Call<Result>>();
    // Only the queued job holds it: when the queue destroys the job unrun, the worker is told.
    // Braces, not make_shared: clang before 16 cannot build an aggregate from parentheses.
    std::shared_ptr<MainQueueCall::DropOnRelease<Result>> release(new MainQueueCall::DropOnRelease<Result> {call});
    post([call, release = std::move(release), fn = std::move(fn)]() mutable { call->run(fn); });
    return call->wait(CurrentTask::stopToken());
}
