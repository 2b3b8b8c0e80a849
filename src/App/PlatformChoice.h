#pragma once

#include "Platform/Session/DesktopSession.h"
#include "Platform/Session/PlatformNotice.h"

#include <QList>
#include <QString>

#include <memory>

class EventTapThread;
class EventTaps;
class EventTapsPortal;
class FocusAccessibilityAtspi;
class KeyInjector;
class KeyInjectorRemoteDesktop;
class Pasteboard;
class PasteboardDataControl;
class PlatformNoticeBoard;
class Workspace;
class WorkspaceKWin;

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
    // Whether talk also needs a chord to be held (HotkeySetup::talkHoldChord()): the desktop may
    // tell of a modifier alone only at its release, where it cannot be held (KDE Plasma 6).
    bool talkHoldChord = false;
    // What does not work from the start.
    QList<PlatformNotice> notices;
    // What stops working later, as the chosen backends report it.
    std::unique_ptr<PlatformNoticeBoard> laterNotices;

    PlatformChoice();
    PlatformChoice(PlatformChoice&&) noexcept;
    ~PlatformChoice();

    // Picks from `session`; an X11 session gets exactly the X11 implementations.
    // NOTE: call on the main thread after the QGuiApplication exists (the clipboards need it).
    // `accessibility` tells GNOME's focused application.
    static PlatformChoice forSession(
        const DesktopSession& session, EventTapThread& tapThread, FocusAccessibilityAtspi& accessibility);

    // Post to `board` what each backend refuses after start-up, with what to do; each one's
    // refusals at start-up are in `notices` instead.
    static void watch(KeyInjectorRemoteDesktop& keys, PlatformNoticeBoard& board);
    static void watch(EventTapsPortal& taps, PlatformNoticeBoard& board);
    static void watch(PasteboardDataControl& clipboard, PlatformNoticeBoard& board);
    static void watch(WorkspaceKWin& workspace, PlatformNoticeBoard& board);
};
