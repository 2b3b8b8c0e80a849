#include "App/PlatformChoice.h"

#include "Platform/Events/EventTapsX11.h"
#include "Platform/Events/KeyInjectorVirtualKeyboard.h"
#include "Platform/Events/KeyInjectorX11.h"
#include "Platform/Pasteboard/PasteboardDataControl.h"
#include "Platform/Pasteboard/PasteboardQt.h"
#include "Platform/Windows/WorkspaceSway.h"
#include "Platform/Windows/WorkspaceX11.h"

namespace {

bool isWlroots(const DesktopSession& session)
{
    return session.compositor == DesktopSession::Compositor::sway
        || session.compositor == DesktopSession::Compositor::wlroots;
}

// The wlroots protocols where the compositor offers them; the X11 implementations stay for what
// they cannot cover, each gap with its notice.
void chooseWlroots(const DesktopSession& session, PlatformChoice& choice)
{
    auto keys = std::make_unique<KeyInjectorVirtualKeyboard>(session.facts.waylandDisplay);
    if (keys->isAvailable()) {
        choice.keys = std::move(keys);
    } else {
        choice.notices.append(
            {QStringLiteral("Mirvane cannot type the paste keys into Wayland windows: %1.").arg(keys->failure()),
                QStringLiteral("Use a compositor that offers zwp_virtual_keyboard_v1 (sway does), or X11 applications; "
                               "the transcript is offered for copying meanwhile.")});
    }
    auto clipboard = std::make_unique<PasteboardDataControl>(
        PasteboardDataControl::Selection::clipboard, session.facts.waylandDisplay);
    if (clipboard->isAvailable()) {
        choice.clipboard = std::move(clipboard);
        auto primary = std::make_unique<PasteboardDataControl>(
            PasteboardDataControl::Selection::primary, session.facts.waylandDisplay);
        if (primary->isAvailable())
            choice.primarySelection = std::move(primary);
    } else {
        choice.notices.append(
            {QStringLiteral("Mirvane cannot use the Wayland clipboard: %1.").arg(clipboard->failure()),
                QStringLiteral("Use a compositor that offers wlr data-control (sway and KDE Plasma do); only X11 "
                               "applications get pasted text meanwhile.")});
    }
    bool focusKnown = false;
    if (session.compositor == DesktopSession::Compositor::sway && !session.facts.swaySocket.isEmpty()) {
        auto workspace = std::make_unique<WorkspaceSway>(session.facts.swaySocket);
        focusKnown = workspace->isAvailable();
        if (focusKnown)
            choice.workspace = std::move(workspace);
    }
    if (!focusKnown) {
        choice.notices.append({QStringLiteral("Mirvane cannot tell which Wayland application has focus (no sway IPC "
                                              "socket answers): per-application styles apply to X11 windows only."),
            QStringLiteral("Run Mirvane from the sway session so that it inherits SWAYSOCK.")});
    }
    choice.overlaysAsNotifications = true;
}

} // namespace

PlatformChoice PlatformChoice::forSession(const DesktopSession& session, EventTapThread& tapThread)
{
    PlatformChoice choice;
    // Under Wayland the X11 taps still see keys typed into XWayland windows.
    choice.taps = std::make_unique<EventTapsX11>(tapThread);
    choice.keys = std::make_unique<KeyInjectorX11>();
    choice.clipboard = std::make_unique<PasteboardQt>();
    choice.primarySelection = std::make_unique<PasteboardQt>(PasteboardQt::Selection::primary);
    choice.workspace = std::make_unique<WorkspaceX11>();
    if (!session.isWayland())
        return choice;
    if (isWlroots(session)) {
        chooseWlroots(session, choice);
        return choice;
    }
    choice.notices.append({QStringLiteral("Mirvane has no native support for %1 yet: shortcuts, paste and the "
                                          "focused application work only in X11 (XWayland) windows.")
                               .arg(session.compositorName()),
        QStringLiteral("Log in to an X11 session or a sway session, or dictate into X11 applications.")});
    return choice;
}
