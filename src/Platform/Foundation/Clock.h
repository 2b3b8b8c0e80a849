#pragma once

#include <QDateTime>

// Wall time and monotonic uptime. Services take a Clock& so that tests can drive time by hand.
class Clock
{
public:
    virtual ~Clock() = default;

    // Current wall-clock time.
    virtual QDateTime now() const = 0;
    // Seconds since an arbitrary fixed point; never goes backwards.
    virtual double uptime() const = 0;

    // The real clock, shared by the whole process.
    static Clock& system();
};
