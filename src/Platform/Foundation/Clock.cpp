/*
 * Implements Clock with the system's UTC time and steady clock, as one static object.
 */
#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    double uptime() const override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }

    bool sleep(double seconds, std::stop_token stop) const override
    {
        std::mutex mutex;
        std::condition_variable_any condition;
        std::unique_lock lock(mutex);
        // A negative wait counts as zero.
        const auto duration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(std::max(0.0, seconds)));
        // Nothing notifies this local condition and the predicate stays false, so a spurious
        // wakeup goes back to waiting; only the timeout or a stop request ends it.
        condition.wait_for(lock, stop, duration, [] { return false; });
        return !stop.stop_requested();
    }
};

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}
