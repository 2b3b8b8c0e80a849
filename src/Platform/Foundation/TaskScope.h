#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

template <typename T> class Task;

// The owner of background work: every Task runs on a thread that a scope keeps. shutdown()
// (and the destructor) cancels what is still running and joins it, so no task outlives the
// services it was handed. A task started after shutdown never runs: it ends at once, cancelled.
//
// NOTE: the composition root shuts its scope down first, before it destroys the main queue and
// the services the tasks use. A task waiting in MainQueue::invoke is released by the cancel.
// The main queue is destroyed next, before the services: work still queued on it is dropped unrun.
class TaskScope final
{
public:
    TaskScope();
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Main thread (or the scope's owner): cancels every running task and waits for each to end.
    void shutdown();
    bool isShutDown() const;
    // Tasks whose threads have not ended yet.
    std::size_t runningCount() const;

private:
    template <typename T> friend class Task;

    struct Worker
    {
        std::thread thread;
        std::stop_source stopSource;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    // Runs `body` on a new thread of this scope; false (body dropped) once the scope is shut down.
    bool launch(std::stop_source stopSource, std::function<void()> body);
    // Joins the threads that have ended. Called with m_mutex held.
    void reapEnded();

    mutable std::mutex m_mutex;
    std::list<Worker> m_workers;
    bool m_shutDown = false;
};
