/*
 * Detects main-thread-only code reached from another thread; where asserts are compiled out, the
 * caller must act on false.
 */
#include "Platform/Foundation/MainQueue.h"

#include "Platform/Foundation/Log.h"

bool MainQueue::expectMainThread(const char* entryPoint) const
{
    if (isMainThread())
        return true;
    mlog(QStringLiteral("✗ %1 called off the main thread").arg(QLatin1String(entryPoint)));
    Q_ASSERT_X(false, entryPoint, "called off the main thread");
    return false;
}
