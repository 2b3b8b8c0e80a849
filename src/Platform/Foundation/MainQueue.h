#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/WorkItem.h"

#include <functional>
#include <future>
#include <type_traits>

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

    // From a worker: runs fn on the main thread, waits for it and returns its value (or rethrows
    // what it threw). Refuses with MainQueueMisuse on the main thread, where waiting would
    // deadlock.
    template <typename F>
    auto invoke(F fn) -> std::invoke_result_t<F>;
};

class MainQueueMisuse : public MirvaneError
{
public:
    MainQueueMisuse()
        : MirvaneError(QStringLiteral("MainQueue::invoke called on the main thread"))
    {
    }
};

template <typename F>
auto MainQueue::invoke(F fn) -> std::invoke_result_t<F>
{
    using Result = std::invoke_result_t<F>;
    if (isMainThread())
        throw MainQueueMisuse();
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    post([promise, fn = std::move(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                fn();
                promise->set_value();
            } else {
                promise->set_value(fn());
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return future.get();
}
