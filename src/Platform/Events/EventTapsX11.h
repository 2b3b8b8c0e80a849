#pragma once

#include "Platform/Events/EventTaps.h"

#include <mutex>

class EventTapThread;

// Keyboard taps on X11 (XInput2 raw events, XGrabKey), hosted by the given EventTapThread.
class EventTapsX11 final : public EventTaps
{
public:
    explicit EventTapsX11(EventTapThread& thread);

    // X display, XInput 2.1 or later and XTest.
    bool isAvailable() const override;
    std::unique_ptr<EventTap> create(const EventTapRequest& request, EventTapCallback callback) override;
    std::vector<EventTapInfo> ownTaps() const override;
    // Probes with XGrabKeyboard on a connection of its own: refused means someone else holds it.
    // The probe takes the keyboard for a moment, so callers ask only when a tap fails; while a key
    // is down it is not made and the previous answer is returned.
    bool isSecureInputEnabled() const override;

private:
    EventTapThread& m_thread;
    mutable std::mutex m_probeMutex;
    mutable bool m_lastSecureInput = false;
};
