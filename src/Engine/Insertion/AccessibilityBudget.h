#pragma once

#include "Platform/Foundation/Clock.h"

#include <algorithm>

// One allowance of time shared by a run of accessibility reads: each read waits only for
// what is left, so an application that answers slowly costs the whole run at most the
// allowance, however many messages the run sends.
class AccessibilityBudget
{
public:
    AccessibilityBudget(const Clock& clock, double seconds)
        : m_clock(&clock)
        , m_end(clock.uptime() + seconds)
    {
    }

    double left() const { return std::max(0.0, m_end - m_clock->uptime()); }
    bool isSpent() const { return left() <= 0.0; }
    // The time-out of the next read: what is left, and never more than `cap`.
    double timeout(double cap) const { return std::min(cap, left()); }

private:
    const Clock* m_clock;
    double m_end;
};
