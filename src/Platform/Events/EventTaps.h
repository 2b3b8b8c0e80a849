#pragma once

#include "Platform/Events/EventTap.h"

#include <memory>
#include <vector>

// A tap as the display server knows it: its identifier and the event types it really gets.
struct EventTapInfo
{
    quint64 id = 0;
    quint64 eventsOfInterest = 0;
};

// Global keyboard taps of this process, hosted on the event-tap thread.
class EventTaps
{
public:
    virtual ~EventTaps() = default;

    // Whether global keys can be watched, swallowed and synthesized at all.
    virtual bool isAvailable() const = 0;
    // Installs a tap that calls `callback` on the event-tap thread; null when refused.
    virtual std::unique_ptr<EventTap> create(const EventTapRequest& request, EventTapCallback callback) = 0;
    // This process's taps, with what the display server confirms each one receives.
    virtual std::vector<EventTapInfo> ownTaps() const = 0;
    // Another client holds the keyboard (a password prompt, a screen locker): no tap gets keys.
    // NOTE: on X11 the answer costs a keyboard grab of a moment; ask only when a tap fails.
    virtual bool isSecureInputEnabled() const = 0;
};
