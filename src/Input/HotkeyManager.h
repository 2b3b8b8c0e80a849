#pragma once

#include "Platform/Foundation/LifetimeGuard.h"

#include "Input/Hotkey.h"

#include <functional>
#include <memory>

class EventTaps;
class MainQueue;

// One global shortcut on its own keyboard tap, turned into press and release callbacks on the
// main thread. A modifier alone is only watched (the modifier still reaches other
// applications); a combination is taken away from them while its tap is enabled. A modifier
// alone during whose hold another key goes down was a chord of another program: a press already
// reported is abandoned (`onAbandon`) and no release follows. Where the modifier is AltGr (a
// level shift of the layout), a hold that types a key is typing: its press is reported only once
// the hold has lasted `levelShiftHoldDelay` without one, or at its end.
// Some desktops tell of a modifier alone only once it is let go, press and release together
// (KDE Plasma 6's shortcut daemon): a release that reached the tap within `togetherWindow` of its
// press was no hold but a tap, and is reported as one (`onTap`, else as the release).
class HotkeyManager
{
public:
    static constexpr double levelShiftHoldDelay = 0.35;
    // No one holds a key this briefly; the desktop's pair comes about 1 ms apart.
    static constexpr double togetherWindow = 0.02;

    // `usage` is the log's instruction once the tap works, with %1 for the shortcut.
    HotkeyManager(EventTaps& taps, MainQueue& mainQueue, Hotkey hotkey, std::function<void()> onPress,
        std::function<void()> onRelease, QString usage = QStringLiteral("hold %1 to dictate."),
        std::function<void()> onAbandon = nullptr, std::function<void()> onTap = nullptr);
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // Installs the tap unless it already works; proves that the new tap receives the keys.
    // Returns whether the tap is now installed and enabled.
    bool start();
    void stop();
    // Replaces the shortcut; the tap stays installed (it is told the new chord).
    void setHotkey(const Hotkey& hotkey);
    Hotkey hotkey() const;
    // Forgets a press whose release is then never reported (before sleep, after wake).
    void forgetHeld();
    // The tap exists, its connection is alive and it receives events.
    bool isActive() const;
    // The last start() found the chord held by another application (the shortcut is silent).
    bool isInUseByAnotherApplication() const;
    // The modifier was last pressed as AltGr: holds that type a key are not reported.
    bool isLevelShift() const;
    // While paused nothing is reported and nothing is swallowed.
    void setPaused(bool paused);

    struct State;

private:
    std::shared_ptr<State> m_state;
    // Callbacks posted to the main queue check it.
    LifetimeGuard m_lifetime;
};
