#include "Input/EscapeMonitor.h"

#include "Input/Hotkey.h"
#include "Input/ModifierFlags.h"
#include "Platform/Events/EventTaps.h"
#include "Platform/Events/KeyEvent.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"

#include <mutex>

namespace {

// The side-specific bits of both keys of the modifier whose generic bit is `flag`.
quint64 escapeMonitorSidesOf(quint64 flag)
{
    switch (flag) {
    case ModifierFlag::option:
        return *Hotkey::deviceFlag(VirtualKey::leftOption) | *Hotkey::deviceFlag(VirtualKey::rightOption);
    case ModifierFlag::command:
        return *Hotkey::deviceFlag(VirtualKey::leftCommand) | *Hotkey::deviceFlag(VirtualKey::rightCommand);
    case ModifierFlag::control:
        return *Hotkey::deviceFlag(VirtualKey::leftControl) | *Hotkey::deviceFlag(VirtualKey::rightControl);
    case ModifierFlag::shift:
        return *Hotkey::deviceFlag(VirtualKey::leftShift) | *Hotkey::deviceFlag(VirtualKey::rightShift);
    default:
        return 0;
    }
}

} // namespace

// Shared with the tap's callback, which may outlive the monitor by one event.
struct EscapeMonitor::State
{
    EventTaps& taps;
    MainQueue& mainQueue;
    std::function<void()> onCancel;
    // Set before the first tap exists, then only read.
    LifetimeGuard::Watch owner;

    // NOTE: guards every field below.
    mutable std::mutex lock;
    std::unique_ptr<EventTap> tap;
    quint64 tapGeneration = 0;
    bool isArmed = false;
    bool paused = false;
    // An Esc press was consumed and its release is still to come.
    bool swallowedDown = false;
    // Disarmed while Esc was held: disable the tap once that release is consumed.
    bool disableAfterKeyUp = false;
    // The talk shortcut when it is a modifier alone.
    std::optional<Hotkey> talkModifier;

    State(EventTaps& taps, MainQueue& mainQueue, std::function<void()> onCancel)
        : taps(taps)
        , mainQueue(mainQueue)
        , onCancel(std::move(onCancel))
    {
    }

    // Esc is taken while armed and not paused, and until a consumed press is released.
    bool wantsEsc() const { return (isArmed && !paused) || swallowedDown; }

    KeyChord chord() const { return {VirtualKey::escape, 0, talkModifier ? talkModifier->modifierFlagsRaw : 0}; }

    // The modifiers held with Esc, leaving out the talk shortcut's own key when only that key
    // of its modifier is down.
    quint64 otherModifiers(quint64 flags) const
    {
        quint64 held = flags & Hotkey::significantMask(VirtualKey::escape);
        if (!talkModifier)
            return held;
        const auto side = Hotkey::deviceFlag(talkModifier->keyCode);
        if (side && (flags & escapeMonitorSidesOf(talkModifier->modifierFlagsRaw)) == *side)
            held &= ~talkModifier->modifierFlagsRaw;
        return held;
    }

    void stopLocked()
    {
        tap.reset();
        ++tapGeneration;
        swallowedDown = false;
        disableAfterKeyUp = false;
    }

    void handle(quint64 generation, const KeyEvent& event, const std::shared_ptr<State>& self)
    {
        bool cancel = false;
        {
            std::lock_guard guard(lock);
            if (!owner.isAlive() || !tap || generation != tapGeneration)
                return;
            if (event.type == KeyEventType::tapDisabled) {
                if (isArmed || swallowedDown)
                    tap->setEnabled(true);
                return;
            }
            if (event.keyCode != VirtualKey::escape)
                return;
            if (event.type == KeyEventType::keyDown) {
                // A repeat of a consumed press is swallowed without a second cancel.
                if (!swallowedDown && otherModifiers(event.flags) == 0 && isArmed && !paused) {
                    swallowedDown = true;
                    cancel = true;
                }
            } else if (event.type == KeyEventType::keyUp && swallowedDown) {
                swallowedDown = false;
                if (disableAfterKeyUp) {
                    disableAfterKeyUp = false;
                    tap->setEnabled(false);
                }
            }
        }
        if (!cancel)
            return;
        mainQueue.post([self] {
            if (!self->owner.isAlive())
                return;
            if (self->onCancel)
                self->onCancel();
        });
    }
};

EscapeMonitor::EscapeMonitor(EventTaps& taps, MainQueue& mainQueue, std::function<void()> onCancel)
    : m_state(std::make_shared<State>(taps, mainQueue, std::move(onCancel)))
{
    m_state->owner = m_lifetime.watch();
}

EscapeMonitor::~EscapeMonitor()
{
    std::lock_guard guard(m_state->lock);
    m_lifetime.revoke();
    m_state->stopLocked();
}

bool EscapeMonitor::start()
{
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    if (s.tap && s.tap->isValid())
        return true;
    s.stopLocked();
    const quint64 generation = s.tapGeneration;
    std::weak_ptr<State> weak = m_state;
    const EventTapRequest request {
        eventMaskBit(KeyEventType::keyDown) | eventMaskBit(KeyEventType::keyUp), s.chord(), s.wantsEsc()};
    s.tap = s.taps.create(request, [weak, generation](const KeyEvent& event) {
        if (const auto self = weak.lock())
            self->handle(generation, event, self);
    });
    if (!s.tap) {
        mlog(QStringLiteral(
            "could not create the Esc tap — Accessibility not yet effective. (The HUD's ✕ still cancels.)"));
        return false;
    }
    mlog(QStringLiteral("Esc-to-cancel installed."));
    return true;
}

void EscapeMonitor::stop()
{
    std::lock_guard guard(m_state->lock);
    m_state->stopLocked();
}

bool EscapeMonitor::isInstalled() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->tap && m_state->tap->isValid();
}

void EscapeMonitor::setArmed(bool armed)
{
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    s.isArmed = armed;
    if (!s.tap)
        return;
    if (armed) {
        s.disableAfterKeyUp = false;
        s.tap->setEnabled(s.wantsEsc());
    } else if (s.swallowedDown) {
        s.disableAfterKeyUp = true;
    } else {
        s.tap->setEnabled(false);
    }
}

void EscapeMonitor::setPaused(bool paused)
{
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    s.paused = paused;
    // While paused Esc is left to the shortcut recorder.
    if (s.tap && !s.disableAfterKeyUp)
        s.tap->setEnabled(s.wantsEsc());
}

void EscapeMonitor::setTalkShortcut(const Hotkey& hotkey)
{
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    s.talkModifier = hotkey.isModifierOnly && Hotkey::deviceFlag(hotkey.keyCode) ? std::optional(hotkey) : std::nullopt;
    if (s.tap)
        s.tap->setSwallowed(s.chord());
}
