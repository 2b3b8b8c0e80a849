#include "Input/HotkeyManager.h"

#include "Platform/Events/EventTaps.h"
#include "Platform/Events/KeyEvent.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"

#include <mutex>
#include <set>

namespace {

constexpr quint64 deviceFlagsMask = 0x207F;

std::optional<KeyChord> chordOf(const Hotkey& hotkey)
{
    if (hotkey.isModifierOnly)
        return std::nullopt;
    return KeyChord {hotkey.keyCode, hotkey.modifierFlagsRaw & Hotkey::significantMask(hotkey.keyCode)};
}

} // namespace

// Shared with the tap's callback, which may outlive the manager by one event.
struct HotkeyManager::State
{
    EventTaps& taps;
    MainQueue& mainQueue;
    std::function<void()> onPress;
    std::function<void()> onRelease;
    // Set before the first tap exists, then only read.
    LifetimeGuard::Watch owner;

    // NOTE: guards every field below; taken on the main thread and on the
    // event-tap thread, never while waiting for the other.
    mutable std::mutex lock;
    Hotkey hotkey;
    std::unique_ptr<EventTap> tap;
    // Tells events of the current tap from those of a removed one.
    quint64 tapGeneration = 0;
    bool isHeld = false;
    bool paused = false;

    State(EventTaps& taps, MainQueue& mainQueue, Hotkey hotkey, std::function<void()> onPress,
        std::function<void()> onRelease)
        : taps(taps)
        , mainQueue(mainQueue)
        , onPress(std::move(onPress))
        , onRelease(std::move(onRelease))
        , hotkey(std::move(hotkey))
    {
    }

    bool isActiveLocked() const { return tap && tap->isValid() && (paused || tap->isEnabled()); }

    void stopLocked()
    {
        tap.reset();
        ++tapGeneration;
        isHeld = false;
    }

    enum class Fire { none, press, release };

    Fire modifierOnlyRule(const KeyEvent& event)
    {
        if (event.type != KeyEventType::flagsChanged || event.keyCode != hotkey.keyCode)
            return Fire::none;
        bool down = false;
        const auto side = Hotkey::deviceFlag(hotkey.keyCode);
        if (side && (event.flags & deviceFlagsMask))
            down = (event.flags & *side) != 0;
        else
            down = (event.flags & hotkey.modifierFlagsRaw) == hotkey.modifierFlagsRaw;
        if (down && !isHeld) {
            isHeld = true;
            return Fire::press;
        }
        if (!down && isHeld) {
            isHeld = false;
            return Fire::release;
        }
        return Fire::none;
    }

    Fire combinationRule(const KeyEvent& event)
    {
        if (event.keyCode != hotkey.keyCode)
            return Fire::none;
        const quint64 mask = Hotkey::significantMask(event.keyCode);
        if (event.type == KeyEventType::keyUp) {
            // Matched by key code alone: the modifiers may already be up.
            if (!isHeld)
                return Fire::none;
            isHeld = false;
            return Fire::release;
        }
        if (event.type == KeyEventType::keyDown) {
            if ((event.flags & mask) != (hotkey.modifierFlagsRaw & mask) || isHeld)
                return Fire::none;
            isHeld = true;
            return Fire::press;
        }
        return Fire::none;
    }

    void handle(quint64 generation, const KeyEvent& event, const std::shared_ptr<State>& self)
    {
        Fire fire = Fire::none;
        {
            std::lock_guard guard(lock);
            if (!owner.isAlive() || !tap || generation != tapGeneration)
                return;
            if (event.type == KeyEventType::tapDisabled) {
                tap->setEnabled(!paused || hotkey.isModifierOnly);
                return;
            }
            if (paused)
                return;
            fire = hotkey.isModifierOnly ? modifierOnlyRule(event) : combinationRule(event);
        }
        if (fire == Fire::none)
            return;
        mainQueue.post([self, fire] {
            if (!self->owner.isAlive())
                return;
            const auto& callback = fire == Fire::press ? self->onPress : self->onRelease;
            if (callback)
                callback();
        });
    }
};

HotkeyManager::HotkeyManager(EventTaps& taps, MainQueue& mainQueue, Hotkey hotkey, std::function<void()> onPress,
    std::function<void()> onRelease)
    : m_state(std::make_shared<State>(taps, mainQueue, std::move(hotkey), std::move(onPress), std::move(onRelease)))
{
    m_state->owner = m_lifetime.watch();
}

HotkeyManager::~HotkeyManager()
{
    std::lock_guard guard(m_state->lock);
    m_lifetime.revoke();
    m_state->stopLocked();
}

bool HotkeyManager::start()
{
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    if (s.isActiveLocked())
        return true;
    s.stopLocked();

    std::set<quint64> before;
    for (const EventTapInfo& info : s.taps.ownTaps())
        before.insert(info.id);

    const quint64 generation = s.tapGeneration;
    std::weak_ptr<State> weak = m_state;
    EventTapRequest request {keyEventsMask, chordOf(s.hotkey), !s.paused || s.hotkey.isModifierOnly};
    s.tap = s.taps.create(request, [weak, generation](const KeyEvent& event) {
        if (const auto self = weak.lock())
            self->handle(generation, event, self);
    });
    if (!s.tap) {
        mlog(QStringLiteral(
            "could not create event tap — Accessibility not yet effective. (The mic button still works.)"));
        return false;
    }

    // The tap counts only when the display server lists it with every key event it asked for.
    const EventTapInfo* proven = nullptr;
    const std::vector<EventTapInfo> after = s.taps.ownTaps();
    for (const EventTapInfo& info : after) {
        if (!before.count(info.id)) {
            proven = &info;
            break;
        }
    }
    if (!proven || (proven->eventsOfInterest & keyEventsMask) != keyEventsMask) {
        mlog(QStringLiteral("hotkey event tap missing keyboard events — retrying permission activation"));
        s.stopLocked();
        return false;
    }

    mlog(QStringLiteral("hotkey installed — hold %1 to dictate.").arg(s.hotkey.displayString()));
    return s.tap->isValid() && s.tap->isEnabled();
}

void HotkeyManager::stop()
{
    std::lock_guard guard(m_state->lock);
    m_state->stopLocked();
}

void HotkeyManager::setHotkey(const Hotkey& hotkey)
{
    std::lock_guard guard(m_state->lock);
    m_state->hotkey = hotkey;
    m_state->isHeld = false;
    if (m_state->tap)
        m_state->tap->setSwallowed(chordOf(hotkey));
}

Hotkey HotkeyManager::hotkey() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->hotkey;
}

void HotkeyManager::forgetHeld()
{
    std::lock_guard guard(m_state->lock);
    m_state->isHeld = false;
}

bool HotkeyManager::isActive() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->isActiveLocked();
}

void HotkeyManager::setPaused(bool paused)
{
    std::lock_guard guard(m_state->lock);
    m_state->paused = paused;
    // A paused combination gives its chord back, so that the shortcut recorder sees it.
    if (m_state->tap && !m_state->hotkey.isModifierOnly)
        m_state->tap->setEnabled(!paused);
}
