#pragma once

#include "Platform/Events/EventTaps.h"

// Keyboard taps on X11 (XInput2 raw events, XGrabKey), hosted by EventTapThread.
class EventTapsX11 final : public EventTaps
{
public:
    // X display, XInput 2.1 or later and XTest.
    bool isAvailable() const override;
    std::unique_ptr<EventTap> create(const EventTapRequest& request, EventTapCallback callback) override;
    std::vector<EventTapInfo> ownTaps() const override;
    // Probes with XGrabKeyboard on a connection of its own: refused means someone else holds it.
    bool isSecureInputEnabled() const override;
};
