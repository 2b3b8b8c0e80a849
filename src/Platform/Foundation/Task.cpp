/*
 * Holds each thread's current stop token in a thread-local, so code deep inside a task can check
 * for cancellation or sleep without being passed a token.
 */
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

bool sleep(const Clock& clock, double seconds)
{
    return clock.sleep(seconds, currentToken);
}

Scope::Scope(std::stop_token token)
    : m_previous(currentToken)
{
    currentToken = std::move(token);
}

Scope::~Scope()
{
    // Restoring the earlier token lets scopes nest.
    currentToken = m_previous;
}

} // namespace CurrentTask
