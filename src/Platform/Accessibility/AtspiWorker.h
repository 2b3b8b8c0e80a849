#pragma once

#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

// The one thread through which every AT-SPI call goes. The library attaches the connections
// it opens to each application's own bus to GLib's default main context, whatever context it
// is given, so this thread owns that context and runs its main loop: no other thread may
// dispatch those connections. Jobs run in the order they were queued.
// NOTE: one per process; AT-SPI's state is process-wide. Qt must leave GLib's default context
// alone: call DesktopProcess::prepare() in main before the application object exists; without it
// the worker reports AT-SPI unavailable.
class AtspiWorker
{
public:
    // Makes Qt's main thread run its own event dispatcher instead of GLib's default context.
    static void reserveMainContext();

    AtspiWorker();
    ~AtspiWorker();
    AtspiWorker(const AtspiWorker&) = delete;
    AtspiWorker& operator=(const AtspiWorker&) = delete;

    // Whether the library reached the accessibility bus.
    bool isAvailable() const { return m_available; }

    // Queues fn on the worker and returns at once.
    void post(std::function<void()> fn);

    // Queues fn and returns a future of its value (or of what it threw).
    template <typename F> auto submit(F fn) -> std::future<std::invoke_result_t<F>>
    {
        using Result = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(fn));
        std::future<Result> future = task->get_future();
        post([task] { (*task)(); });
        return future;
    }

    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    struct Loop;

    void run(std::promise<bool> started);

    std::unique_ptr<Loop> m_loop;
    std::thread m_thread;
    bool m_available = false;
};
