#pragma once

#include <QString>

// An exclusive lock that processes share through a lock file (flock). The system releases it
// when its holder ends, however it ends, so a killed process leaves no stale lock; the empty
// file stays.
class FileLock
{
public:
    // Waits up to `waitMs` for the lock; the file is made (mode 0600) when missing.
    explicit FileLock(const QString& path, int waitMs = 60000);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return m_descriptor >= 0; }
    // Why the lock is not held.
    QString error() const { return m_error; }

private:
    int m_descriptor = -1;
    QString m_error;
};
