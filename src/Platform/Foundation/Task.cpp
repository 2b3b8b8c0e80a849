#include "Platform/Foundation/Task.h"

namespace CurrentTask {

namespace {
thread_local std::stop_token currentToken;
}

std::stop_token stopToken()
{
    return currentToken;
}

bool isCancelled()
{
    return currentToken.stop_requested();
}

void checkCancellation()
{
    if (isCancelled())
        throw CancelledError();
}

bool sleep(double seconds)
{
    return sleep(seconds, currentToken);
}

bool sleep(double seconds, std::stop_token token)
{
    std::mutex mutex;
    std::condition_variable_any condition;
    std::unique_lock lock(mutex);
    const auto duration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.0, seconds)));
    condition.wait_for(lock, token, duration, [] { return false; });
    return !token.stop_requested();
}

Scope::Scope(std::stop_token token)
    : m_previous(currentToken)
{
    currentToken = std::move(token);
}

Scope::~Scope()
{
    currentToken = m_previous;
}

} // namespace CurrentTask
