#include "Platform/Foundation/TaskScope.h"

TaskScope::TaskScope() = default;

TaskScope::~TaskScope()
{
    shutdown();
}

void TaskScope::shutdown()
{
    std::list<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        m_shutDown = true;
        workers.swap(m_workers);
    }
    // Every task hears the cancel before the first join, so tasks that wait for each other end.
    for (Worker& worker : workers)
        worker.stopSource.request_stop();
    for (Worker& worker : workers) {
        if (worker.thread.joinable())
            worker.thread.join();
    }
}

bool TaskScope::isShutDown() const
{
    std::lock_guard lock(m_mutex);
    return m_shutDown;
}

std::size_t TaskScope::runningCount() const
{
    std::lock_guard lock(m_mutex);
    std::size_t running = 0;
    for (const Worker& worker : m_workers)
        running += worker.ended->load() ? 0 : 1;
    return running;
}

bool TaskScope::launch(std::stop_source stopSource, std::function<void()> body)
{
    std::lock_guard lock(m_mutex);
    if (m_shutDown)
        return false;
    reapEnded();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([body = std::move(body), ended]() mutable {
        body();
        // Released here, on the worker, so what the work captured dies before the join returns.
        body = nullptr;
        ended->store(true);
    });
    m_workers.push_back({std::move(thread), std::move(stopSource), std::move(ended)});
    return true;
}

void TaskScope::reapEnded()
{
    for (auto worker = m_workers.begin(); worker != m_workers.end();) {
        if (worker->ended->load()) {
            worker->thread.join();
            worker = m_workers.erase(worker);
        } else {
            ++worker;
        }
    }
}
