#pragma once

#include "Platform/Events/EventTaps.h"

#include <memory>

// The one thread ("mirvane.event-tap") that hosts every keyboard tap of the process, with its
// own connection to the X server. Modifier keys are watched through XInput2 raw events on the
// root window; swallowed chords are grabbed with XGrabKey. Callbacks run on this thread and
// never on the main thread. A connection that dies (server reset, client killed) leaves its taps
// invalid; the next tap opens a new connection. The composition root creates the one instance
// (after XlibThreads::initialize()) and hands it to whoever installs taps.
class EventTapThread
{
public:
    // Returns once the thread runs.
    EventTapThread();
    ~EventTapThread();
    EventTapThread(const EventTapThread&) = delete;
    EventTapThread& operator=(const EventTapThread&) = delete;

    static constexpr const char* name = "mirvane.event-tap";

    std::unique_ptr<EventTap> createTap(const EventTapRequest& request, EventTapCallback callback);
    std::vector<EventTapInfo> ownTaps();

    struct Private;

private:
    std::shared_ptr<Private> d;
};
