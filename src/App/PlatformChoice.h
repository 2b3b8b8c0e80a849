#pragma once

#include "Platform/Session/DesktopSession.h"
#include "Platform/Session/PlatformNotice.h"

#include <QList>
#include <QString>

#include <memory>

class EventTapThread;
class FocusAccessibilityAtspi;
class EventTaps;
class KeyInjector;
class Pasteboard;
class Workspace;

// The platform implementations for the session, chosen in one place. Every desktop gets every
// facility (a session without a working one gets the X11 one through XWayland and a notice).
struct PlatformChoice
{
    std::unique_ptr<EventTaps> taps;
    std::unique_ptr<KeyInjector> keys;
    std::unique_ptr<Pasteboard> clipboard;
    // The PRIMARY selection, for terminals that paste with Shift+Insert.
    std::unique_ptr<Pasteboard> primarySelection;
    std::unique_ptr<Workspace> workspace;
    // Whether the X11 overlay windows must declare themselves notifications so that the
    // compositor neither places nor focuses them (sway does both to XWayland windows otherwise).
    bool overlaysAsNotifications = false;
    QList<PlatformNotice> notices;

    // Picks from `session`; an X11 session gets exactly the X11 implementations.
    // NOTE: call on the main thread after the QGuiApplication exists (the clipboards need it).
    // `accessibility` tells GNOME's focused application.
    static PlatformChoice forSession(
        const DesktopSession& session, EventTapThread& tapThread, FocusAccessibilityAtspi& accessibility);
};
