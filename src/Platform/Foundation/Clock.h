#pragma once

#include <QDateTime>

#include <stop_token>

// Wall time and monotonic uptime. Services take a Clock& so that tests can drive time by hand.
class Clock
{
public:
    virtual ~Clock() = default;

    // Current wall-clock time.
    virtual QDateTime now() const = 0;
    // Seconds since an arbitrary fixed point; never goes backwards.
    virtual double uptime() const = 0;
    // Waits until `seconds` of uptime have passed or `stop` is requested; false when stopped.
    // Waits inside tasks go through here, so that tests move them with the clock.
    virtual bool sleep(double seconds, std::stop_token stop) const = 0;

    // The real clock, shared by the whole process.
    static Clock& system();
};
