/*
 * Turns keyboard shortcuts into dictation commands for the host and keeps the keyboard taps behind
 * them installed. setupHotkey loads the stored shortcuts, resolves clashes and creates one manager
 * per shortcut plus the Escape monitor, but starts none of them. permissionsRefreshed then
 * installs missing taps and afterwards judges the result, publishing a readiness flag and a
 * recovery card and possibly scheduling another refresh. Presses, releases and taps from the
 * managers, and actions delivered through handleShortcutAction, meet in the same talk handlers,
 * which decide by talk mode and current dictation state.
 */
#include "Input/HotkeySetup.h"

#include "Input/EscapeMonitor.h"
#include "Input/HotkeyManager.h"
#include "Input/InputSettingsKeys.h"
#include "Input/ModifierFlags.h"
#include "Input/ShortcutAction.h"
#include "Input/ShortcutHost.h"
#include "Platform/Events/EventTaps.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QCoreApplication>

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A combination is swallowed while its tap is enabled, so holding this chord globally would take
// ordinary paste away from other applications. setupHotkey therefore refuses it for the paste-last
// slot.
bool isCommandV(const Hotkey& hotkey)
{
    return !hotkey.isModifierOnly && hotkey.keyCode == VirtualKey::v
        && (hotkey.modifierFlagsRaw & Hotkey::significantMask(VirtualKey::v)) == ModifierFlag::command;
}

// What a dictation past its recording is doing, for the log.
QString busyText(DictationState state)
{
    // Callers pass neither idle nor recording, so in practice the final text stands for
    // transcribing. With no default label, a compiler that checks enum switches can point out a
    // newly added state.
    switch (state) {
    case DictationState::warmingUp:
        return QStringLiteral("waiting for the speech model");
    case DictationState::formatting:
        return QStringLiteral("being formatted");
    case DictationState::inserting:
        return QStringLiteral("being pasted");
    case DictationState::idle:
    case DictationState::recording:
    case DictationState::transcribing:
        break;
    }
    return QStringLiteral("being transcribed");
}

} // namespace

HotkeySetup::HotkeySetup(ShortcutHost& host, PermissionsManager& permissions, EventTaps& taps, MainQueue& mainQueue,
    Clock& clock, UserDefaults& defaults)
    : m_host(host)
    , m_permissions(permissions)
    , m_taps(taps)
    , m_mainQueue(mainQueue)
    , m_clock(clock)
    , m_defaults(defaults)
{
}

// Revoking comes first, so callbacks already queued on the main queue and the accessibility
// observer find the setup gone instead of using a dangling this.
HotkeySetup::~HotkeySetup()
{
    m_lifetime.revoke();
    m_pendingRecoveryRetry.cancel();
}

Hotkey HotkeySetup::talkHoldChord()
{
    return {VirtualKey::space, ModifierFlag::control | ModifierFlag::option, QStringLiteral("Space"), false};
}

// Two modifier-only shortcuts clash on the key code alone, whatever their flags. Two combinations
// clash when their flags agree within the significant mask of the key; bits outside it are
// ignored. A modifier-only shortcut and a combination never clash, even with equal key codes.
bool HotkeySetup::collides(const Hotkey& a, const Hotkey& b)
{
    if (a.isModifierOnly != b.isModifierOnly || a.keyCode != b.keyCode)
        return false;
    if (a.isModifierOnly)
        return true;
    const quint64 mask = Hotkey::significantMask(a.keyCode);
    return (a.modifierFlagsRaw & mask) == (b.modifierFlagsRaw & mask);
}

// Must run before permissionsRefreshed can install anything, since reinstallHotkeyIfNeeded returns
// while m_talk is null. The managers made here hold no tap until their start() is called.
void HotkeySetup::setupHotkey()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    mlog(QStringLiteral("hotkey recovery v5 (accessibility-only, broadcast-teardown, tap-proven) — pid=%1 path=%2")
             .arg(QCoreApplication::applicationPid())
             .arg(path));

    // The order of loading sets the priority: talk keeps its stored chord, capture notes gives way
    // to talk, and paste last gives way to both. The loser falls back to its default, which is
    // saved so that the stored settings match what is installed.
    const Hotkey talk = Hotkey::load(Hotkey::Slot::talk, m_defaults);
    Hotkey captureNotes = Hotkey::load(Hotkey::Slot::captureNotes, m_defaults);
    if (collides(captureNotes, talk)) {
        captureNotes = Hotkey::defaultFor(Hotkey::Slot::captureNotes);
        captureNotes.save(Hotkey::Slot::captureNotes, m_defaults);
    }
    Hotkey pasteLast = Hotkey::load(Hotkey::Slot::pasteLast, m_defaults);
    if (collides(pasteLast, talk) || collides(pasteLast, captureNotes) || isCommandV(pasteLast)) {
        pasteLast = Hotkey::defaultFor(Hotkey::Slot::pasteLast);
        pasteLast.save(Hotkey::Slot::pasteLast, m_defaults);
    }

    // Callbacks do nothing once the setup is gone.
    auto guarded = [this](std::function<void()> action) { return m_lifetime.bind(std::move(action)); };
    // The accessibility observer takes an argument, so it checks this watch itself instead of
    // going through guarded.
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    // Remembers whether this press began the recording. The abandon and tap callbacks consume the
    // flag with std::exchange, so one press cannot be credited twice.
    const auto talkPress
        = guarded([this] { m_talkHoldStarted = handleTalkPress(m_host.talkMode(), DictationDestination::insert()); });
    const auto talkRelease = guarded([this] { handleTalkRelease(m_host.talkMode(), DictationDestination::insert()); });
    m_talk = std::make_unique<HotkeyManager>(m_taps, m_mainQueue, talk, talkPress, talkRelease,
        QStringLiteral("hold %1 to dictate."),
        guarded([this] { abandonHold(std::exchange(m_talkHoldStarted, false), *m_talk); }), guarded([this] {
            handleTalkTap(m_host.talkMode(), DictationDestination::insert(), std::exchange(m_talkHoldStarted, false));
        }));
    m_captureNotes = std::make_unique<HotkeyManager>(m_taps, m_mainQueue, captureNotes, guarded([this] {
        m_captureNotesHoldStarted = handleTalkPress(m_host.captureNotesMode(), DictationDestination::bubble());
    }),
        guarded([this] { handleTalkRelease(m_host.captureNotesMode(), DictationDestination::bubble()); }),
        QStringLiteral("hold %1 to capture a note."),
        guarded([this] { abandonHold(std::exchange(m_captureNotesHoldStarted, false), *m_captureNotes); }),
        guarded([this] {
            handleTalkTap(m_host.captureNotesMode(), DictationDestination::bubble(),
                std::exchange(m_captureNotesHoldStarted, false));
        }));
    const Hotkey holdChord = talkHoldChord();
    // The extra chord shares the talk callbacks, and so the same started flag. It needs no abandon
    // or tap callback, because the manager reports only press and release for a combination.
    if (m_wantsTalkHoldChord) {
        if (collides(holdChord, talk) || collides(holdChord, captureNotes) || collides(holdChord, pasteLast))
            mlog(QStringLiteral("%1 is not added for talk: a shortcut of yours has it").arg(holdChord.displayString()));
        else
            m_talkHoldChord = std::make_unique<HotkeyManager>(
                m_taps, m_mainQueue, holdChord, talkPress, talkRelease, QStringLiteral("hold %1 to dictate."));
    }
    // Pasting happens on the press; the null release callback is skipped by the manager.
    m_pasteLast = std::make_unique<HotkeyManager>(m_taps, m_mainQueue, pasteLast,
        guarded([this] { m_host.repasteLastTranscript(); }), nullptr,
        QStringLiteral("press %1 to paste the last transcript again."));
    m_escape = std::make_unique<EscapeMonitor>(m_taps, m_mainQueue, guarded([this] { m_host.cancelDictation(); }));
    m_escape->setTalkShortcut(talk);

    m_host.publishHotkeys(talk, captureNotes, pasteLast);
    m_permissions.observeAccessibilityChanges([this, alive](PermissionsManager::AccessibilityChangePhase phase) {
        if (alive.isAlive())
            accessibilityDidChange(phase);
    });
    // Comes last, so that a refresh finds the managers and the Escape monitor already created.
    m_host.refreshPermissions();
}

// Returns true only if this very press took the host from idle to recording. Toggle mode stops a
// running recording and ignores a press in a later state; hold mode passes each press on to
// startDictation, even after showing the busy notice.
bool HotkeySetup::handleTalkPress(TalkMode mode, const DictationDestination& destination)
{
    const DictationState state = m_host.dictationState();
    if (state != DictationState::idle && state != DictationState::recording) {
        mlog(QStringLiteral("⏳ shortcut pressed while the last dictation is %1 — ignored, one dictation at a time")
                 .arg(busyText(state)));
        m_host.showBusy();
    }
    if (mode == TalkMode::toggle && state == DictationState::recording) {
        m_host.stopDictation(destination);
        return false;
    }
    if (mode == TalkMode::toggle && state != DictationState::idle)
        return false;
    m_host.startDictation(destination);
    // The state is read again because the host may not have begun recording; a press that started
    // nothing must not later let abandonHold cancel or handleTalkTap keep a dictation.
    return state == DictationState::idle && m_host.dictationState() == DictationState::recording;
}

// In hold mode a tap acts as a toggle. First tap: the press moves idle to recording, the flag is
// true, and the recording goes on with a hint on how to stop it. Second tap: the press finds a
// recording, the flag is false, and the dictation is stopped.
void HotkeySetup::handleTalkTap(TalkMode mode, const DictationDestination& destination, bool pressStartedDictation)
{
    // In toggle mode the press did all a tap does.
    if (mode == TalkMode::toggle)
        return;
    if (pressStartedDictation)
        m_host.showTapToStop();
    else
        m_host.stopDictation(destination);
}

// Drops only a recording that the abandoned hold itself began. If the press joined a recording
// already running, or the dictation has since moved past recording, typing another key leaves it
// alone.
void HotkeySetup::abandonHold(bool pressStartedDictation, const HotkeyManager& manager)
{
    if (!pressStartedDictation || m_host.dictationState() != DictationState::recording)
        return;
    mlog(QStringLiteral("another key went down while %1 was held — recording dropped")
             .arg(manager.hotkey().displayString()));
    m_host.cancelDictation();
}

// In toggle mode a release means nothing, since the next press ends the recording.
void HotkeySetup::handleTalkRelease(TalkMode mode, const DictationDestination& destination)
{
    if (mode == TalkMode::hold)
        m_host.stopDictation(destination);
}

// Handles commands that arrive as actions rather than through a manager, so hold state and repeats
// are tracked here per slot. A press repeated while held is dropped unless the dictation is idle,
// and a release without a recorded press is dropped too.
void HotkeySetup::handleShortcutAction(const ShortcutAction& action)
{
    const auto index = size_t(action.slot);
    switch (action.kind) {
    case ShortcutAction::Kind::press:
        // A press whose release was lost does not block the next dictation.
        if (std::exchange(m_commandHeld[index], true) && m_host.dictationState() != DictationState::idle)
            return;
        break;
    case ShortcutAction::Kind::release:
        if (!std::exchange(m_commandHeld[index], false))
            return;
        break;
    case ShortcutAction::Kind::toggle: {
        const double now = m_clock.uptime();
        // The time is stored even for a dropped toggle, so a stream of repeats, each closer to the
        // previous one than the window, stays ignored after the first.
        const double last = std::exchange(m_lastCommandToggle[index], now);
        if (now - last < toggleRepeatWindow)
            return;
        break;
    }
    }
    const bool release = action.kind == ShortcutAction::Kind::release;
    // Without clearing the flag, a second paste press during a dictation would be taken for a
    // repeat and dropped.
    if (action.slot == Hotkey::Slot::pasteLast) {
        // Bound to a press alone, it has no hold to track.
        m_commandHeld[index] = false;
        if (!release)
            m_host.repasteLastTranscript();
        return;
    }
    const bool talk = action.slot == Hotkey::Slot::talk;
    const DictationDestination destination = talk ? DictationDestination::insert() : DictationDestination::bubble();
    // A toggle action behaves as toggle mode whatever the user's setting; press and release follow
    // the mode set for their slot.
    const TalkMode mode = action.kind == ShortcutAction::Kind::toggle
        ? TalkMode::toggle
        : (talk ? m_host.talkMode() : m_host.captureNotesMode());
    if (release)
        handleTalkRelease(mode, destination);
    else
        handleTalkPress(mode, destination);
}

// A broadcast removes the taps and blocks reinstalling for a while; other phases only refresh. The
// deadline is set before the refresh, which could otherwise put the taps straight back.
void HotkeySetup::accessibilityDidChange(PermissionsManager::AccessibilityChangePhase phase)
{
    if (phase.kind == PermissionsManager::AccessibilityChangePhase::Kind::broadcast) {
        tearDownTaps();
        m_suppressTapInstallUntil = m_clock.uptime() + installSuppression;
    }
    m_host.refreshPermissions();
}

// The managers themselves stay, with their shortcuts, so a later start() can install them again.
// Stopping also clears their in-use marks.
void HotkeySetup::tearDownTaps()
{
    for (HotkeyManager* manager : {m_talk.get(), m_captureNotes.get(), m_pasteLast.get(), m_talkHoldChord.get()}) {
        if (manager)
            manager->stop();
    }
    if (m_escape)
        m_escape->stop();
}

// An installed tap outweighs a negative permission check. Both the shared permission flag and the
// host are updated, and the early return keeps this to one log line per correction.
void HotkeySetup::trustTheTap()
{
    if (m_permissions.accessibilityGranted)
        return;
    mlog(QStringLiteral("the AT-SPI check said no but the event tap installed — trusting the tap"));
    m_permissions.accessibilityGranted = true;
    m_host.setAccessibilityGranted(true);
}

// Talk goes first as the test of whether taps work at all; unless it is active or its chord is
// taken by another application, the rest are not tried.
void HotkeySetup::reinstallHotkeyIfNeeded()
{
    if (m_clock.uptime() < m_suppressTapInstallUntil || !m_talk)
        return;
    // isActive is asked again after start() because the two differ while paused: start() returns
    // false for a disabled tap, whereas isActive accepts it.
    if (!m_talk->isActive() && (m_host.didFinishLaunch() || m_permissions.accessibilityGranted)) {
        if (m_talk->start())
            trustTheTap();
    }
    // A talk chord that another application holds proves the display server answers all the
    // same: the other shortcuts are installed.
    if (m_talk->isActive())
        trustTheTap();
    else if (!m_talk->isInUseByAnotherApplication())
        return;
    // A shortcut held by another application is not active, so each pass tries it again and picks
    // it up once it is free.
    for (HotkeyManager* manager : {m_captureNotes.get(), m_pasteLast.get(), m_talkHoldChord.get()}) {
        if (manager && !manager->isActive())
            manager->start();
    }
    // The monitor may be installed in the middle of a recording, so it is armed from the current
    // state instead of waiting for the next setRecording.
    if (!m_escape->isInstalled()) {
        m_escape->start();
        m_escape->setArmed(m_host.dictationState() == DictationState::recording);
    }
}

// Slots in use are left out of tapsReady, so the outcome can be ready, and the host told so, while
// the card still names a shortcut conflict.
void HotkeySetup::updatePermissionRecovery()
{
    const bool granted = m_permissions.accessibilityGranted;
    // A chord held by another application is no failing tap: that slot is reported as in use.
    QList<Hotkey::Slot> inUse;
    bool tapsReady = m_talk && m_escape && m_escape->isInstalled();
    const std::pair<Hotkey::Slot, HotkeyManager*> managers[] = {{Hotkey::Slot::talk, m_talk.get()},
        {Hotkey::Slot::captureNotes, m_captureNotes.get()}, {Hotkey::Slot::pasteLast, m_pasteLast.get()}};
    // The talk hold chord is an extra beside the talk key: its failure is only logged.
    for (const auto& [slot, manager] : managers) {
        if (!manager)
            continue;
        if (manager->isInUseByAnotherApplication())
            inUse.append(slot);
        else if (!manager->isActive())
            tapsReady = false;
    }
    // The probe grabs the keyboard for a moment, which the focused window notices: only made when
    // a tap fails and the answer decides the outcome.
    const bool secureInput = granted && !tapsReady && m_taps.isSecureInputEnabled();
    const ShortcutRecoveryPolicy::Outcome outcome
        = m_policy.evaluate(granted, tapsReady, secureInput, m_clock.uptime());

    std::optional<ShortcutRecovery> card;
    if (outcome == ShortcutRecoveryPolicy::Outcome::ready && !inUse.isEmpty()) {
        card = ShortcutRecovery::shortcutInUse;
    } else if (outcome == ShortcutRecoveryPolicy::Outcome::secureInput) {
        card = ShortcutRecovery::secureInput;
    } else if (outcome == ShortcutRecoveryPolicy::Outcome::restart) {
        card = ShortcutRecovery::relaunchRequired;
        // A recent relaunch that did not cure the failure changes the advice. A stored time in the
        // future, say 60 s ahead after the clock was set back, gives -60 and is disregarded, so a
        // relaunch is suggested again.
        if (const auto attempted = m_defaults.date(InputSettingsKeys::shortcutRelaunchAttemptedAt).optional()) {
            const double since = static_cast<double>(attempted->msecsTo(m_clock.now())) / 1000.0;
            if (since >= 0 && since < relaunchAttemptTTL)
                card = ShortcutRecovery::relaunchDidNotHelp;
        }
    }

    mlog(QStringLiteral("permissions refreshed — accessibility=%1 mic=%2 tapsReady=%3 outcome=%4 card=%5")
             .arg(boolText(granted), boolText(m_permissions.microphoneGranted), boolText(tapsReady), toString(outcome),
                 toString(card)));

    m_host.setShortcutsInUse(inUse);
    m_host.setShortcutRecovery(card);
    m_host.setHotkeyReady(outcome == ShortcutRecoveryPolicy::Outcome::ready);
    // Once the shortcuts work the attempt is forgotten, so a later failure starts again with the
    // relaunch advice.
    if (outcome == ShortcutRecoveryPolicy::Outcome::ready)
        m_defaults.remove(InputSettingsKeys::shortcutRelaunchAttemptedAt);

    // The old retry is cancelled first, so at most one is pending. Retrying asks for a refresh
    // after 1 s and secure input after 3 s; for other outcomes the delay stays 0 and nothing is
    // scheduled.
    m_pendingRecoveryRetry.cancel();
    m_pendingRecoveryRetry = {};
    double delay = 0;
    if (outcome == ShortcutRecoveryPolicy::Outcome::retrying)
        delay = 1.0;
    else if (outcome == ShortcutRecoveryPolicy::Outcome::secureInput)
        delay = 3.0;
    if (delay > 0) {
        const LifetimeGuard::Watch alive = m_lifetime.watch();
        m_pendingRecoveryRetry = m_mainQueue.after(delay, [this, alive] {
            if (alive.isAlive())
                m_host.refreshPermissions();
        });
    }
}

void HotkeySetup::permissionsRefreshed()
{
    // Installing must precede judging: it may correct the permission flag and changes which taps
    // are active, and the evaluation reads both.
    reinstallHotkeyIfNeeded();
    updatePermissionRecovery();
}

// Afterwards a late release of a forgotten hold is ignored, both by the managers and by
// handleShortcutAction. This does not stop a dictation already running.
void HotkeySetup::forgetHeldHotkeys()
{
    for (HotkeyManager* manager : {m_talk.get(), m_captureNotes.get(), m_pasteLast.get(), m_talkHoldChord.get()}) {
        if (manager)
            manager->forgetHeld();
    }
    std::fill(std::begin(m_commandHeld), std::end(m_commandHeld), false);
}

void HotkeySetup::setRecording(bool recording)
{
    if (m_escape)
        m_escape->setArmed(recording);
}
