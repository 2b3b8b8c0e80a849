#pragma once

#include <functional>

// The one pool that every matrix product of the Whisper network runs on: a dedicated compute
// thread plus at most one helper (two threads in all), so that the GUI and the audio thread keep
// a core. Work from any number of sessions is run one job at a time. After a job libgomp's helper polls
// for a few milliseconds (GOMP_SPINCOUNT) before it sleeps; that keeps the barriers inside a decoder
// step cheap, and it can only be changed in the environment before the library loads, so it stays.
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
};
