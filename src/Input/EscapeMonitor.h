#pragma once

#include "Input/Hotkey.h"
#include "Platform/Foundation/LifetimeGuard.h"

#include <functional>
#include <memory>

class EventTaps;
class MainQueue;

// Esc-to-cancel: takes Esc away from other applications only while armed (while a dictation can
// still be cancelled) and calls back once per accepted press.
class EscapeMonitor
{
public:
    EscapeMonitor(EventTaps& taps, MainQueue& mainQueue, std::function<void()> onCancel);
    ~EscapeMonitor();
    EscapeMonitor(const EscapeMonitor&) = delete;
    EscapeMonitor& operator=(const EscapeMonitor&) = delete;

    // Installs the Esc tap unless one exists; it is enabled only while armed.
    bool start();
    void stop();
    // The tap exists and its connection is alive, enabled or not.
    bool isInstalled() const;
    // Disarming while Esc is held keeps Esc taken until its release, which is swallowed too.
    void setArmed(bool armed);
    void setPaused(bool paused);
    // The talk shortcut, held for the whole of a hold-mode dictation: when it is a modifier
    // alone, that modifier held does not keep Esc from cancelling, and Esc with it is taken too.
    void setTalkShortcut(const Hotkey& hotkey);

    struct State;

private:
    std::shared_ptr<State> m_state;
    // Callbacks posted to the main queue check it.
    LifetimeGuard m_lifetime;
};
