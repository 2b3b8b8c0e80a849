#pragma once

#include "Engine/DictationDestination.h"
#include "Input/Hotkey.h"
#include "Input/ShortcutRecoveryPolicy.h"
#include "Input/TalkMode.h"
#include "Permissions/PermissionsManager.h"
#include "Platform/Foundation/LifetimeGuard.h"
#include "Platform/Foundation/WorkItem.h"

#include <memory>

class Clock;
class EscapeMonitor;
class EventTaps;
class HotkeyManager;
class MainQueue;
class ShortcutHost;
struct ShortcutAction;
class UserDefaults;

// The application's share of the global shortcuts: settles the three stored shortcuts, creates
// their managers and the Esc monitor, turns presses into dictation starts and stops, and keeps
// the taps installed across permission changes. Main thread only.
class HotkeySetup
{
public:
    // Seconds during which a recorded relaunch attempt counts.
    static constexpr double relaunchAttemptTTL = 600;
    // After an Accessibility broadcast no tap is installed for this long.
    static constexpr double installSuppression = 0.12;
    // A toggle this soon after the slot's last one is a held key's repeat: longer than the
    // desktops' default repeat delay (500–660 ms), and counted from every repeat, so a key held
    // in a binding that repeats toggles once.
    static constexpr double toggleRepeatWindow = 0.7;

    HotkeySetup(ShortcutHost& host, PermissionsManager& permissions, EventTaps& taps, MainQueue& mainQueue,
        Clock& clock, UserDefaults& defaults);
    ~HotkeySetup();
    HotkeySetup(const HotkeySetup&) = delete;
    HotkeySetup& operator=(const HotkeySetup&) = delete;

    // The chord held to talk where the desktop tells of a modifier alone only at its release
    // (KDE Plasma 6), so that talk has a true hold there: Ctrl+Alt+Space.
    static Hotkey talkHoldChord();
    // Before setupHotkey(): talk also listens to talkHoldChord(), unless a stored shortcut has it.
    // The desktop lists it in its shortcut settings, where the user may give it other keys.
    void addTalkHoldChord() { m_wantsTalkHoldChord = true; }

    // Builds the shortcut machinery and runs the first refresh, which installs the taps. Once.
    void setupHotkey();

    // Returns whether the press started a dictation.
    bool handleTalkPress(TalkMode mode, const DictationDestination& destination);
    void handleTalkRelease(TalkMode mode, const DictationDestination& destination);
    // The desktop told of the modifier only at its release, press and release together: the tap
    // toggles. `pressStartedDictation`: its press (already handled) started the recording.
    void handleTalkTap(TalkMode mode, const DictationDestination& destination, bool pressStartedDictation);
    // A press, release or toggle that came as a command: acts as the slot's key would. A press
    // while the slot is held and a release while it is not are repeats and do nothing.
    void handleShortcutAction(const ShortcutAction& action);
    void accessibilityDidChange(PermissionsManager::AccessibilityChangePhase phase);
    void tearDownTaps();
    void reinstallHotkeyIfNeeded();
    void updatePermissionRecovery();
    // The end of every permission refresh: reinstall, then recovery.
    void permissionsRefreshed();
    // Before sleep and after wake: held shortcuts never report their release.
    void forgetHeldHotkeys();
    // On every dictation state change: Esc is taken only while recording.
    void setRecording(bool recording);

    // Two shortcuts collide when both are the same modifier alone, or both are combinations of
    // the same key with the same significant modifiers.
    static bool collides(const Hotkey& a, const Hotkey& b);

    HotkeyManager* talkHotkeyManager() const { return m_talk.get(); }
    HotkeyManager* captureNotesHotkeyManager() const { return m_captureNotes.get(); }
    HotkeyManager* pasteLastHotkeyManager() const { return m_pasteLast.get(); }
    // None unless addTalkHoldChord() asked for it and it collides with no stored shortcut.
    HotkeyManager* talkHoldChordManager() const { return m_talkHoldChord.get(); }
    EscapeMonitor* escapeMonitor() const { return m_escape.get(); }
    const ShortcutRecoveryPolicy& recoveryPolicy() const { return m_policy; }

private:
    void trustTheTap();
    // The hold was a chord of another program: the dictation its press started is dropped.
    void abandonHold(bool pressStartedDictation, const HotkeyManager& manager);

    ShortcutHost& m_host;
    PermissionsManager& m_permissions;
    EventTaps& m_taps;
    MainQueue& m_mainQueue;
    Clock& m_clock;
    UserDefaults& m_defaults;
    // Callbacks and queued work check it.
    LifetimeGuard m_lifetime;

    std::unique_ptr<HotkeyManager> m_talk;
    std::unique_ptr<HotkeyManager> m_captureNotes;
    std::unique_ptr<HotkeyManager> m_pasteLast;
    std::unique_ptr<HotkeyManager> m_talkHoldChord;
    bool m_wantsTalkHoldChord = false;
    std::unique_ptr<EscapeMonitor> m_escape;
    WorkItem m_pendingRecoveryRetry;
    ShortcutRecoveryPolicy m_policy;
    // The press of the current hold started the dictation.
    bool m_talkHoldStarted = false;
    bool m_captureNotesHoldStarted = false;
    // Uptime before which no tap is installed.
    double m_suppressTapInstallUntil = -1e300;
    // Per slot (Hotkey::Slot order): the command route's press is held; its last toggle.
    bool m_commandHeld[3] = {};
    double m_lastCommandToggle[3] = {-1e300, -1e300, -1e300};
};
