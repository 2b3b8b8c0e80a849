#include "Platform/Speech/Whisper/WhisperComputePool.h"

#include <atomic>

namespace {
std::atomic<int> whisperPoolThreads {2};
}

int WhisperComputePool::threads()
{
    return whisperPoolThreads.load();
}

void WhisperComputePool::setThreads(int threads)
{
    whisperPoolThreads.store(threads < 2 ? 1 : 2);
}

void WhisperComputePool::run(const std::function<void()>& job)
{
    job();
}
