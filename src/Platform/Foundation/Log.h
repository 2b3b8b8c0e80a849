#pragma once

#include <QString>

#include <functional>

// Writes one "mirvane: <line>" to standard error (the journal picks it up when Mirvane runs as
// a desktop application). Thread-safe.
void mlog(const QString& line);

// Tests capture log lines instead of (not in addition to) standard error.
// NOTE: only one capture can be installed at a time; the destructor removes it.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line logged since the capture started, each with its "mirvane: " prefix.
    QStringList lines() const;
    bool contains(const QString& fragment) const;
    void clear();
};
