/*
 * Picks the implementations of key listening, key typing, clipboard and focus tracking for the
 * current desktop session. forSession() fills a choice with the X11 ones, then a helper for the
 * compositor replaces those for which it finds something better, so an implementation is in place
 * throughout. What fails at once adds to choice.notices; what may fail or change later is
 * connected by a watch() overload to the laterNotices board. The KWin and GNOME helpers choose the
 * keys before the taps, because the keyboard-device taps are given the chosen injector.
 */
#include "App/PlatformChoice.h"

#include "App/DesktopFiles.h"
#include "Input/HotkeySetup.h"
#include "Platform/Events/EvdevKeyboardsLinux.h"
#include "Platform/Events/EventTapsEvdev.h"
#include "Platform/Events/EventTapsPortal.h"
#include "Platform/Events/EventTapsSplit.h"
#include "Platform/Events/EventTapsX11.h"
#include "Platform/Events/KeyInjectorFakeInput.h"
#include "Platform/Events/KeyInjectorRemoteDesktop.h"
#include "Platform/Events/KeyInjectorVirtualKeyboard.h"
#include "Platform/Events/KeyInjectorX11.h"
#include "Platform/Events/PortalRequest.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Pasteboard/PasteboardDataControl.h"
#include "Platform/Pasteboard/PasteboardQt.h"
#include "Platform/Session/PlatformNoticeBoard.h"
#include "Platform/Windows/WorkspaceAtspi.h"
#include "Platform/Windows/WorkspaceKWin.h"
#include "Platform/Windows/WorkspaceSway.h"
#include "Platform/Windows/WorkspaceX11.h"

#include <QPointer>
#include <QStandardPaths>

#include <memory>
#include <utility>

namespace {

// Notices come in two parts: what does not work and why, then what the user can do. This one
// serves a refusal at start as well as one that comes later.
PlatformNotice keysRefused(const QString& why)
{
    return {QStringLiteral("Mirvane cannot type the paste keys into Wayland windows: %1.").arg(why),
        QStringLiteral("Restart Mirvane and allow remote interaction if the desktop asks; the transcript is offered "
                       "for copying meanwhile.")};
}

// Whether xdg-desktop-portal-kde is installed: the desktop portal finds its backends by these files.
bool kdePortalInstalled()
{
    // locate() searches the user's data folder and the system ones and gives an empty string when
    // none has the file.
    return !QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral("xdg-desktop-portal/portals/kde.portal"))
                .isEmpty();
}

PlatformNotice shortcutsRefused(const QString& why)
{
    // Starts in lower case because both messages below put it after a lead-in.
    const QString meanwhile
        = QStringLiteral("set a shortcut in System Settings that runs mirvane shortcut talk toggle.");
    // The remedy depends on the cause: either the KDE backend is missing, or it is there and the
    // portal was started without the right desktop name.
    if (!kdePortalInstalled())
        return {QStringLiteral("Mirvane's shortcuts work only in X11 windows: %1.").arg(why),
            QStringLiteral("Install xdg-desktop-portal-kde, or ") + meanwhile};
    return {QStringLiteral("Mirvane's shortcuts work only in X11 windows: %1, although xdg-desktop-portal-kde is "
                           "installed.")
                .arg(why),
        QStringLiteral("The desktop portal takes its backends by the XDG_CURRENT_DESKTOP it starts with, which must "
                       "say KDE (systemctl --user show-environment shows it): set it in the session's environment and "
                       "restart xdg-desktop-portal. Meanwhile, ")
            + meanwhile};
}

// Used both when KWin refuses the script at start and when the script fails later.
PlatformNotice kwinFocusUnknown(const QString& why)
{
    return {QStringLiteral("Mirvane cannot tell which Wayland application has focus (%1): per-application styles "
                           "and the terminals' paste key (Ctrl+Shift+V) apply to X11 windows only.")
                .arg(why),
        QStringLiteral("Enable KWin scripting; if it is on, report KWin's version with this message. Meanwhile "
                       "use X11 applications for per-application styles.")};
}

// Both kinds share chooseWlroots(); they differ there only in that sway has an IPC socket to ask
// for the focus.
bool isWlroots(const DesktopSession& session)
{
    return session.compositor == DesktopSession::Compositor::sway
        || session.compositor == DesktopSession::Compositor::wlroots;
}

// The data-control clipboard and, where the compositor has it, primary selection; the X11 ones
// stay where the compositor offers none.
void chooseDataControl(const DesktopSession& session, PlatformChoice& choice)
{
    auto clipboard = std::make_unique<PasteboardDataControl>(
        PasteboardDataControl::Selection::clipboard, session.facts.waylandDisplay);
    // Without a data-control clipboard the primary selection is not tried either, so both stay on
    // the X11 implementations forSession() set.
    if (!clipboard->isAvailable()) {
        choice.notices.append(
            {QStringLiteral("Mirvane cannot use the Wayland clipboard: %1.").arg(clipboard->failure()),
                QStringLiteral("Use a compositor that offers wlr data-control (sway and KDE Plasma do); only X11 "
                               "applications get pasted text meanwhile.")});
        return;
    }
    PlatformChoice::watch(*clipboard, *choice.laterNotices);
    choice.clipboard = std::move(clipboard);
    auto primary = std::make_unique<PasteboardDataControl>(
        PasteboardDataControl::Selection::primary, session.facts.waylandDisplay);
    // A missing primary selection gets no notice; the X11 one simply stays.
    if (primary->isAvailable())
        choice.primarySelection = std::move(primary);
}

// The wlroots protocols where the compositor offers them; the X11 implementations stay for what
// they cannot cover, each gap with its notice.
void chooseWlroots(const DesktopSession& session, PlatformChoice& choice)
{
    // The shortcut taps are not replaced in this helper, so those for X11 stay.
    auto keys = std::make_unique<KeyInjectorVirtualKeyboard>(session.facts.waylandDisplay);
    if (keys->isAvailable()) {
        choice.keys = std::move(keys);
    } else {
        choice.notices.append(
            {QStringLiteral("Mirvane cannot type the paste keys into Wayland windows: %1.").arg(keys->failure()),
                QStringLiteral("Use a compositor that offers zwp_virtual_keyboard_v1 (sway does), or X11 applications; "
                               "the transcript is offered for copying meanwhile.")});
    }
    chooseDataControl(session, choice);
    bool focusKnown = false;
    // Another wlroots compositor, or sway without a known socket, leaves focusKnown false and the
    // X11 workspace in place.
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
    // Holds for every wlroots session, whichever of the parts above were available.
    choice.overlaysAsNotifications = true;
}

// A remote-desktop session types the keys; the portal's answer may come later. The session
// chosen, none when it was refused at once.
KeyInjectorRemoteDesktop* chooseRemoteDesktop(KeyInjectorRemoteDesktop::Route route, PlatformChoice& choice)
{
    auto keys = std::make_unique<KeyInjectorRemoteDesktop>(route);
    keys->start();
    // A refusal at once keeps the injector already in choice.keys. Any other state, also a
    // question still open, takes the new one, and later news arrives through watch().
    if (keys->state() == KeyInjectorRemoteDesktop::State::refused) {
        choice.notices.append(keysRefused(keys->refusal()));
        return nullptr;
    }
    PlatformChoice::watch(*keys, *choice.laterNotices);
    // The caller gets a plain pointer for connecting to the session; choice.keys owns it.
    KeyInjectorRemoteDesktop* chosen = keys.get();
    choice.keys = std::move(keys);
    return chosen;
}

// KDE Plasma: KWin's fake input where Mirvane's desktop entry gets it, else the RemoteDesktop
// portal (which asks the user on Plasma 6); the GlobalShortcuts portal, data-control and KWin's
// scripting.
void chooseKWin(const DesktopSession& session, PlatformChoice& choice)
{
    auto fakeInput = std::make_unique<KeyInjectorFakeInput>(
        QString::fromLatin1(DesktopFiles::appId), session.facts.waylandDisplay);
    if (fakeInput->isAvailable()) {
        mlog(QStringLiteral("keys are typed through KWin's fake input"));
        choice.keys = std::move(fakeInput);
    } else {
        mlog(QStringLiteral("KWin's fake input is not Mirvane's: %1").arg(fakeInput->failure()));
        // The returned session goes unused here: only chooseMutter() connects a clipboard to it.
        chooseRemoteDesktop(KeyInjectorRemoteDesktop::Route::portal, choice);
    }
    // startplasma tells the session's Plasma version.
    auto taps = std::make_unique<EventTapsPortal>(QDBusConnection::sessionBus(),
        qEnvironmentVariableIntValue("KDE_SESSION_VERSION") >= 6 ? EventTapsPortal::Binding::bindAfterCreateSession
                                                                 : EventTapsPortal::Binding::inCreateSession);
    // An unset KDE_SESSION_VERSION reads as 0 above, which picks inCreateSession, as a version of
    // 5 does.
    if (taps->isAvailable()) {
        // Connected before the move: the local pointer is null afterwards, while the object itself
        // keeps its address and so its connection.
        PlatformChoice::watch(*taps, *choice.laterNotices);
        // Where the user may read the keyboard devices, a modifier alone is held there (Plasma 6's
        // portal tells of it only at its release); else a chord is there to hold.
        auto devices = std::make_unique<EventTapsEvdev>(std::make_unique<EvdevKeyboardsLinux>(), choice.keys.get());
        if (devices->isAvailable()) {
            choice.taps = std::make_unique<EventTapsSplit>(std::move(devices), std::move(taps));
        } else {
            choice.taps = std::move(taps);
            choice.talkHoldChord = true;
        }
    } else {
        // The X11 taps set by forSession() stay, which is why the notice speaks of X11 windows.
        choice.notices.append(shortcutsRefused(taps->refusal()));
    }
    chooseDataControl(session, choice);
    auto workspace = std::make_unique<WorkspaceKWin>();
    // A script that KWin takes can still fail later, hence the watch; one it does not take leaves
    // the X11 workspace.
    if (workspace->isAvailable()) {
        PlatformChoice::watch(*workspace, *choice.laterNotices);
        choice.workspace = std::move(workspace);
    } else {
        choice.notices.append(kwinFocusUnknown(QStringLiteral("KWin did not take its script")));
    }
}

// GNOME: mutter's own remote desktop (or the portal, which asks once), the X11 clipboard bridge
// and AT-SPI's focus; shortcuts from the keyboard devices where the user may read them, else
// from the GlobalShortcuts portal (GNOME 48), else from the desktop's custom shortcuts running
// mirvane.
void chooseMutter(PlatformChoice& choice, FocusAccessibilityAtspi& accessibility)
{
    // Before any other portal call: GNOME binds shortcuts only for an application it knows.
    const QString unregistered
        = PortalRequest::registerApplication(QDBusConnection::sessionBus(), QString::fromLatin1(DesktopFiles::appId));
    // Not fatal: the steps that do not need the id go on, and the text is kept, since it later
    // rules out the portal's shortcuts and names the reason.
    if (!unregistered.isEmpty())
        mlog(QStringLiteral("the desktop portal does not know Mirvane's app id: %1").arg(unregistered));
    const auto route = KeyInjectorRemoteDesktop::mutterOffersRemoteDesktop() ? KeyInjectorRemoteDesktop::Route::mutter
                                                                             : KeyInjectorRemoteDesktop::Route::portal;
    KeyInjectorRemoteDesktop* keys = chooseRemoteDesktop(route, choice);
    // mutter's own session tells when the X11 clipboard has reached Wayland windows.
    if (keys && route == KeyInjectorRemoteDesktop::Route::mutter) {
        // The bridge needs the live session object, so without one, or with the portal's route,
        // the plain X11 clipboard stays.
        auto clipboard = std::make_unique<PasteboardQt>();
        clipboard->setBridge(*keys, &KeyInjectorRemoteDesktop::selectionOffered);
        choice.clipboard = std::move(clipboard);
    }
    // Set without an availability check, unlike the sway and KWin workspaces; it is given the
    // accessibility object handed to forSession().
    choice.workspace = std::make_unique<WorkspaceAtspi>(accessibility);
    // GNOME 48's portal holds chords; of a modifier alone it sends only the presses, which
    // toggle. The keyboard devices, where the user may read them, hold a modifier alone.
    auto portal
        = std::make_unique<EventTapsPortal>(QDBusConnection::sessionBus(), EventTapsPortal::Binding::bindShortcuts);
    auto devices = std::make_unique<EventTapsEvdev>(std::make_unique<EvdevKeyboardsLinux>(), choice.keys.get());
    // When registration failed, the portal is not even asked: the && stops at its first part, and
    // the last notice then gives the registration's reason.
    const bool portalBinds = unregistered.isEmpty() && portal->isAvailable();
    if (portalBinds) {
        PlatformChoice::watch(*portal, *choice.laterNotices);
        // The portal brings shortcuts with a key, the devices a modifier held alone; with both,
        // EventTapsSplit is given the two.
        if (devices->isAvailable()) {
            choice.taps = std::make_unique<EventTapsSplit>(std::move(devices), std::move(portal));
        } else {
            choice.taps = std::move(portal);
            choice.talkHoldChord = true;
        }
        return;
    }
    // Reached only without the portal, so shortcuts with a key have no source here and the notice
    // sends the user to GNOME's custom shortcuts.
    if (devices->isAvailable()) {
        choice.taps = std::move(devices);
        choice.notices.append(
            {QStringLiteral("Mirvane reads its shortcuts from the keyboard devices: a modifier held alone works, "
                            "shortcuts with a key do not."),
                QStringLiteral("In Settings › Keyboard › Custom Shortcuts, add those that run the commands the "
                               "Shortcuts page shows.")});
        return;
    }
    // Neither source works, so the X11 taps stay and the notice gives both reasons. The devices
    // object has not been moved on this path and can still tell its refusal.
    choice.notices.append({QStringLiteral("GNOME gives Mirvane no global shortcuts (%1), and %2.")
                               .arg(unregistered.isEmpty() ? portal->refusal() : unregistered, devices->refusal()),
        QStringLiteral(
            "Or, in Settings › Keyboard › Custom Shortcuts, add one that runs mirvane shortcut talk toggle.")});
}

} // namespace

// The board lives on the heap so that its address holds when a choice is moved: the watch()
// connections refer to the board directly.
PlatformChoice::PlatformChoice()
    : laterNotices(std::make_unique<PlatformNoticeBoard>())
{
}

PlatformChoice::PlatformChoice(PlatformChoice&&) noexcept = default;
PlatformChoice::~PlatformChoice() = default;

// Takes the seconds only to name them in the text; watch() builds this notice both to post and to
// withdraw it.
PlatformNotice PlatformChoice::consentAsked(int waitSeconds)
{
    return {QStringLiteral("The desktop is asking whether Mirvane may type the paste keys into Wayland windows: answer "
                           "its remote-desktop dialog (on GNOME, switch on “Allow remote interaction”, then Share)."),
        QStringLiteral("Until it is answered, each transcript is offered for copying; after %1 s without an answer "
                       "Mirvane stops asking.")
            .arg(waitSeconds)};
}

void PlatformChoice::watch(KeyInjectorRemoteDesktop& keys, PlatformNoticeBoard& board)
{
    // Remembers across signals whether the question is on the board. It is shared because the
    // lambda is not mutable and can change only what the pointer leads to.
    auto asked = std::make_shared<bool>(false);
    QObject::connect(&keys, &KeyInjectorRemoteDesktop::stateChanged, &board, [&keys, &board, asked] {
        const KeyInjectorRemoteDesktop::State state = keys.state();
        // Whole seconds: 90000 ms gives 90. The notice is built anew on each signal, so the one
        // withdrawn carries the same text as the one posted as long as consentWaitMs() does not
        // change.
        const PlatformNotice question = consentAsked(keys.consentWaitMs() / 1000);
        if (state == KeyInjectorRemoteDesktop::State::asking) {
            *asked = true;
            board.post(question);
            return;
        }
        // Leaving the asking state takes the question down once, whatever the answer; exchange()
        // clears the flag so that later signals do not withdraw it again.
        if (std::exchange(*asked, false))
            board.withdraw(question);
        if (state == KeyInjectorRemoteDesktop::State::refused) {
            board.post(keysRefused(keys.refusal()));
        } else if (keys.state() == KeyInjectorRemoteDesktop::State::idle) {
            board.post({QStringLiteral("The desktop ended Mirvane's remote-desktop session: the paste keys are no "
                                       "longer typed into Wayland windows."),
                QStringLiteral(
                    "Restart Mirvane to type them again; the transcript is offered for copying meanwhile.")});
        }
    });
}

void PlatformChoice::watch(EventTapsPortal& taps, PlatformNoticeBoard& board)
{
    // The board is the context object, so the connection ends with whichever of the two is
    // destroyed first, and the captured references are not used after that.
    QObject::connect(
        &taps, &EventTapsPortal::refused, &board, [&taps, &board] { board.post(shortcutsRefused(taps.refusal())); });
    // Which of hold and toggle the desktop gives, once it has bound the shortcuts.
    QObject::connect(&taps, &EventTapsPortal::shortcutsRegistered, &board, [&taps, &board] {
        // With none there is no notice; two triggers are named in one notice, joined as "A, B".
        const QStringList toggled = taps.toggledTriggers();
        if (!toggled.isEmpty())
            board.post({QStringLiteral("GNOME sends only the press of %1 alone: tap it to start talking and again to "
                                       "stop.")
                            .arg(toggled.join(QStringLiteral(", "))),
                QStringLiteral("To hold to talk, hold %1, which Mirvane adds beside it, or choose a shortcut with a "
                               "key on the Shortcuts page.")
                    .arg(HotkeySetup::talkHoldChord().displayString())});
    });
}

void PlatformChoice::watch(PasteboardDataControl& clipboard, PlatformNoticeBoard& board)
{
    // This is a plain handler, not a signal, so nothing disconnects it when the board goes; the
    // QPointer turns null then and the message is dropped.
    clipboard.setLostHandler([board = QPointer(&board)](const QString& why) {
        if (board)
            board->post({QStringLiteral("Mirvane lost the Wayland clipboard: %1.").arg(why),
                QStringLiteral("Restart Mirvane to paste into Wayland windows again.")});
    });
}

void PlatformChoice::watch(WorkspaceKWin& workspace, PlatformNoticeBoard& board)
{
    QObject::connect(&workspace, &WorkspaceKWin::failed, &board, [&workspace, &board] {
        board.post(kwinFocusUnknown(QStringLiteral("KWin's window script failed: %1").arg(workspace.failure())));
    });
}

PlatformChoice PlatformChoice::forSession(
    const DesktopSession& session, EventTapThread& tapThread, FocusAccessibilityAtspi& accessibility)
{
    PlatformChoice choice;
    // Under Wayland the X11 taps still see keys typed into XWayland windows.
    choice.taps = std::make_unique<EventTapsX11>(tapThread);
    choice.keys = std::make_unique<KeyInjectorX11>();
    choice.clipboard = std::make_unique<PasteboardQt>();
    choice.primarySelection = std::make_unique<PasteboardQt>(PasteboardQt::Selection::primary);
    choice.workspace = std::make_unique<WorkspaceX11>();
    // In an X11 session the defaults above are final, with no notices.
    if (!session.isWayland())
        return choice;
    if (isWlroots(session)) {
        chooseWlroots(session, choice);
        return choice;
    }
    if (session.compositor == DesktopSession::Compositor::kwin) {
        chooseKWin(session, choice);
        return choice;
    }
    if (session.compositor == DesktopSession::Compositor::mutter) {
        chooseMutter(choice, accessibility);
        return choice;
    }
    // A Wayland compositor without a helper of its own keeps the X11 parts, which reach XWayland
    // windows.
    choice.notices.append({QStringLiteral("Mirvane has no native support for %1 yet: shortcuts, paste and the "
                                          "focused application work only in X11 (XWayland) windows.")
                               .arg(session.compositorName()),
        QStringLiteral("Log in to an X11 session or a sway session, or dictate into X11 applications.")});
    return choice;
}
