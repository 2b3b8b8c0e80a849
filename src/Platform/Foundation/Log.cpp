/*
 * Sends a log line to standard error or, while a capture is installed, to a list in memory. One
 * mutex guards the flag, the list and the write itself, so lines logged from several threads do
 * not mix.
 */
#include "Platform/Foundation/Log.h"

#include <QStringList>

#include <cstdio>
#include <mutex>

namespace {

std::mutex logMutex;
bool capturing = false;
QStringList capturedLines;

} // namespace

void mlog(const QString& line)
{
    const QString full = QStringLiteral("mirvane: ") + line;
    std::lock_guard lock(logMutex);
    if (capturing) {
        capturedLines.append(full);
        return;
    }
    const QByteArray bytes = full.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

LogCapture::LogCapture()
{
    std::lock_guard lock(logMutex);
    capturing = true;
    capturedLines.clear();
}

LogCapture::~LogCapture()
{
    std::lock_guard lock(logMutex);
    capturing = false;
    capturedLines.clear();
}

QStringList LogCapture::lines() const
{
    std::lock_guard lock(logMutex);
    // Returned as a copy made under the lock, so the caller can walk it while other threads log.
    return capturedLines;
}

bool LogCapture::contains(const QString& fragment) const
{
    std::lock_guard lock(logMutex);
    for (const QString& line : capturedLines) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}

void LogCapture::clear()
{
    std::lock_guard lock(logMutex);
    capturedLines.clear();
}
