#pragma once

#include <cstdint>
#include <functional>

// The one pool that every matrix product of the Whisper network runs on: a dedicated compute
// thread plus at most one helper (two threads in all), so that the GUI and the audio thread keep
// a core. Work from any number of sessions is run one job at a time. The pool shares loops out
// itself and the matrix library computes on one thread per call: libgomp's helpers spin for
// milliseconds at every barrier, unless told otherwise in the environment before the library
// loads, and a spinning helper whose partner waits for a core takes that core's time from it. The
// pool's helper spins only briefly and then sleeps, and work it has not picked up is done by the
// compute thread, so a helper that waits for a core holds nothing up.
class WhisperComputePool
{
public:
    // The most threads the pool ever computes with: what per-thread scratch is sized for.
    static constexpr int maxThreads() { return 2; }
    // Threads the pool computes with (1 or 2; 2 by default).
    static int threads();
    // Used by the bench before the first load; later calls take effect at the next job.
    static void setThreads(int threads);
    // Runs `job` on the compute thread and waits for it; an exception it throws is rethrown here.
    static void run(const std::function<void()>& job);

    using Body = std::function<void(std::int64_t first, std::int64_t last, int thread)>;
    // Calls body(first, last, thread) over [0, count) in chunks of at least `grain` items, on the
    // pool's threads when called from a job; `thread` (below maxThreads()) tells them apart for
    // scratch. Elsewhere, inside another loop, or with one chunk, the calling thread runs it all.
    // The chunks depend only on `count` and `grain`, so the results do not depend on timing.
    static void parallelFor(std::int64_t count, std::int64_t grain, const Body& body);
};
