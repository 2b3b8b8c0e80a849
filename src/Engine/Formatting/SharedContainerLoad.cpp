/*
 * Lets concurrent callers share one model load: under the mutex a caller takes the loaded
 * container, copies the running future or publishes its own, then loads with the mutex free.
 */
#include "Engine/Formatting/SharedContainerLoad.h"

namespace SharedContainerLoad {

std::shared_ptr<ModelContainer> get(std::mutex& mutex, std::shared_ptr<ModelContainer>& loaded,
    std::optional<Future>& running, const std::function<std::shared_ptr<ModelContainer>()>& load)
{
    std::promise<std::shared_ptr<ModelContainer>> result;
    {
        std::unique_lock lock(mutex);
        if (loaded)
            return loaded;
        if (running) {
            const Future other = *running;
            // The loading thread needs this mutex to publish its result, so waiting with it held
            // would deadlock.
            lock.unlock();
            return other.get();
        }
        running = result.get_future().share();
    }
    try {
        std::shared_ptr<ModelContainer> container = load();
        {
            std::lock_guard lock(mutex);
            loaded = container;
        }
        result.set_value(container);
        return container;
    } catch (...) {
        {
            std::lock_guard lock(mutex);
            // Cleared before the waiters wake, so one that retries at once starts a new load.
            running.reset();
        }
        result.set_exception(std::current_exception());
        throw;
    }
}

} // namespace SharedContainerLoad
