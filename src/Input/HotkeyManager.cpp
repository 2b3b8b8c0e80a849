#include "Input/HotkeyManager.h"

#include "Input/ModifierFlags.h"
#include "Platform/Events/EventTaps.h"
#include "Platform/Events/KeyEvent.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"

#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace {

constexpr quint64 deviceFlagsMask = 0x207F;

std::optional<KeyChord> chordOf(const Hotkey& hotkey)
{
    if (hotkey.isModifierOnly)
        return std::nullopt;
    return KeyChord {hotkey.keyCode, hotkey.modifierFlagsRaw & Hotkey::significantMask(hotkey.keyCode)};
}

// The modifier a modifier-only shortcut watches.
std::optional<KeyChord> watchedOf(const Hotkey& hotkey)
{
    if (!hotkey.isModifierOnly)
        return std::nullopt;
    return KeyChord {hotkey.keyCode, hotkey.modifierFlagsRaw};
}

} // namespace

// Shared with the tap's callback, which may outlive the manager by one event.
struct HotkeyManager::State
{
    EventTaps& taps;
    MainQueue& mainQueue;
    std::function<void()> onPress;
    std::function<void()> onRelease;
    std::function<void()> onAbandon;
    std::function<void()> onTap;
    // Set before the first tap exists, then only read.
    LifetimeGuard::Watch owner;

    // NOTE: guards every field below; taken on the main thread and on the
    // event-tap thread, never while waiting for the other.
    mutable std::mutex lock;
    Hotkey hotkey;
    // The log's instruction once the tap works, with %1 for the shortcut.
    QString usage;
    std::unique_ptr<EventTap> tap;
    // Tells events of the current tap from those of a removed one.
    quint64 tapGeneration = 0;
    bool isHeld = false;
    bool paused = false;
    // The last start() found the chord held by another application.
    bool chordInUse = false;
    // The log has said so for this chord; said again only after the chord was had or changed.
    bool chordInUseLogged = false;
    // The modifier was last pressed as a level shift (AltGr) of the layout.
    bool levelShift = false;
    // A level-shift hold whose press is not reported yet: it may still become a character.
    bool pressPending = false;
    // Another key went down during the current hold: it was a chord or a character, not a
    // dictation.
    bool holdTypedKey = false;
    // Tells the pending press of the current hold from those of earlier holds.
    quint64 holdNumber = 0;
    // When the press of the current hold reached the tap, where the tap tells.
    std::optional<double> pressReceivedAt;
    // The log has said that this desktop reports the modifier only at its release.
    bool tapsLogged = false;

    State(EventTaps& taps, MainQueue& mainQueue, Hotkey hotkey, std::function<void()> onPress,
        std::function<void()> onRelease, std::function<void()> onAbandon, std::function<void()> onTap)
        : taps(taps)
        , mainQueue(mainQueue)
        , onPress(std::move(onPress))
        , onRelease(std::move(onRelease))
        , onAbandon(std::move(onAbandon))
        , onTap(std::move(onTap))
        , hotkey(std::move(hotkey))
    {
    }

    bool isActiveLocked() const { return tap && tap->isValid() && (paused || tap->isEnabled()); }

    void stopLocked()
    {
        tap.reset();
        ++tapGeneration;
        forgetHoldLocked();
    }

    void forgetHoldLocked()
    {
        isHeld = false;
        pressPending = false;
        holdTypedKey = false;
        pressReceivedAt.reset();
    }

    enum class Fire { none, press, release, pressLater, pressAndRelease, abandon, tap };

    static bool sideIsDown(qint64 keyCode, quint64 flags, bool genericIsDown)
    {
        const auto side = Hotkey::deviceFlag(keyCode);
        if (side && (flags & deviceFlagsMask))
            return (flags & *side) != 0;
        return genericIsDown;
    }

    // Alt and Super chords belong to the window manager and to menus, AltGr ones to the layout:
    // a hold during which any other key goes down is no dictation.
    Fire otherKeyDuringHold()
    {
        if (holdTypedKey)
            return Fire::none;
        holdTypedKey = true;
        return std::exchange(pressPending, false) ? Fire::none : Fire::abandon;
    }

    Fire modifierOnlyRule(const KeyEvent& event)
    {
        if (event.type == KeyEventType::keyTyped)
            return isHeld ? otherKeyDuringHold() : Fire::none;
        if (event.type != KeyEventType::flagsChanged)
            return Fire::none;
        if (event.keyCode != hotkey.keyCode) {
            const bool otherDown
                = sideIsDown(event.keyCode, event.flags, Hotkey::isModifierDown(event.keyCode, event.flags));
            return isHeld && otherDown ? otherKeyDuringHold() : Fire::none;
        }
        const bool down = sideIsDown(
            hotkey.keyCode, event.flags, (event.flags & hotkey.modifierFlagsRaw) == hotkey.modifierFlagsRaw);
        if (down && !isHeld) {
            isHeld = true;
            pressReceivedAt = event.receivedAt;
            levelShift = event.levelShift;
            if (!levelShift) {
                // Alt or Super let go alone opens menu bars and launchers in other applications.
                if (hotkey.modifierFlagsRaw & (ModifierFlag::option | ModifierFlag::command))
                    tap->maskHeldModifier();
                return Fire::press;
            }
            // AltGr types characters: the hold is a dictation only once it has lasted without a
            // key typed, or ends without one.
            pressPending = true;
            ++holdNumber;
            return Fire::pressLater;
        }
        if (!down && isHeld) {
            isHeld = false;
            if (std::exchange(holdTypedKey, false))
                return Fire::none;
            if (std::exchange(pressPending, false))
                return Fire::pressAndRelease;
            const std::optional<double> pressedAt = std::exchange(pressReceivedAt, std::nullopt);
            if (pressedAt && event.receivedAt && *event.receivedAt - *pressedAt < togetherWindow) {
                if (!std::exchange(tapsLogged, true))
                    mlog(QStringLiteral("the desktop reports %1 only when it is let go: a tap starts a dictation and "
                                        "the next tap ends it")
                             .arg(hotkey.displayString()));
                return Fire::tap;
            }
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
        quint64 hold = 0;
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
            hold = holdNumber;
        }
        if (fire == Fire::none)
            return;
        if (fire == Fire::pressLater) {
            mainQueue.post([self, hold] {
                self->mainQueue.after(levelShiftHoldDelay, [self, hold] { self->confirmPress(hold); });
            });
            return;
        }
        mainQueue.post([self, fire] {
            if (!self->owner.isAlive())
                return;
            if (fire == Fire::abandon) {
                if (self->onAbandon)
                    self->onAbandon();
                return;
            }
            if (fire == Fire::tap && self->onTap) {
                self->onTap();
                return;
            }
            if ((fire == Fire::press || fire == Fire::pressAndRelease) && self->onPress)
                self->onPress();
            if (fire != Fire::press && self->onRelease)
                self->onRelease();
        });
    }

    // On the main thread, once a level-shift hold has lasted: still held and no key typed.
    void confirmPress(quint64 hold)
    {
        {
            std::lock_guard guard(lock);
            if (!owner.isAlive() || paused || !pressPending || hold != holdNumber)
                return;
            pressPending = false;
        }
        if (onPress)
            onPress();
    }
};

HotkeyManager::HotkeyManager(EventTaps& taps, MainQueue& mainQueue, Hotkey hotkey, std::function<void()> onPress,
    std::function<void()> onRelease, QString usage, std::function<void()> onAbandon, std::function<void()> onTap)
    : m_state(std::make_shared<State>(taps, mainQueue, std::move(hotkey), std::move(onPress), std::move(onRelease),
        std::move(onAbandon), std::move(onTap)))
{
    m_state->usage = std::move(usage);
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
    s.chordInUse = false;
    std::weak_ptr<State> weak = m_state;
    // A modifier alone also watches the other keys, by which AltGr is told from a dictation.
    const quint64 events
        = s.hotkey.isModifierOnly ? keyEventsMask | eventMaskBit(KeyEventType::keyTyped) : keyEventsMask;
    EventTapRequest request {events, chordOf(s.hotkey), !s.paused || s.hotkey.isModifierOnly, watchedOf(s.hotkey)};
    s.tap = s.taps.create(request, [weak, generation](const KeyEvent& event) {
        if (const auto self = weak.lock())
            self->handle(generation, event, self);
    });
    if (!s.tap) {
        mlog(QStringLiteral(
            "could not create event tap — Accessibility not yet effective. (The mic button still works.)"));
        return false;
    }
    if (s.tap->isChordTaken()) {
        if (!std::exchange(s.chordInUseLogged, true))
            mlog(QStringLiteral("shortcut %1 is in use by another application").arg(s.hotkey.displayString()));
        s.stopLocked();
        s.chordInUse = true;
        return false;
    }
    s.chordInUseLogged = false;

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

    mlog(QStringLiteral("hotkey installed — ") + s.usage.arg(s.hotkey.displayString()));
    return s.tap->isValid() && s.tap->isEnabled();
}

void HotkeyManager::stop()
{
    std::lock_guard guard(m_state->lock);
    m_state->stopLocked();
    m_state->chordInUse = false;
}

void HotkeyManager::setHotkey(const Hotkey& hotkey)
{
    std::lock_guard guard(m_state->lock);
    m_state->hotkey = hotkey;
    m_state->forgetHoldLocked();
    m_state->chordInUse = false;
    m_state->chordInUseLogged = false;
    if (m_state->tap) {
        m_state->tap->setSwallowed(chordOf(hotkey));
        m_state->tap->setWatched(watchedOf(hotkey));
    }
}

Hotkey HotkeyManager::hotkey() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->hotkey;
}

void HotkeyManager::forgetHeld()
{
    std::lock_guard guard(m_state->lock);
    m_state->forgetHoldLocked();
}

bool HotkeyManager::isActive() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->isActiveLocked();
}

bool HotkeyManager::isInUseByAnotherApplication() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->chordInUse;
}

bool HotkeyManager::isLevelShift() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->levelShift;
}

void HotkeyManager::setPaused(bool paused)
{
    std::lock_guard guard(m_state->lock);
    m_state->paused = paused;
    // A paused combination gives its chord back, so that the shortcut recorder sees it.
    if (m_state->tap && !m_state->hotkey.isModifierOnly)
        m_state->tap->setEnabled(!paused);
}
