/*
 * Reads key events from the kernel's keyboard devices on a thread of its own and passes them to
 * the watching taps. run() takes batches from the keyboards, and handle() turns each press or
 * release into an event and calls the callbacks that want it. One mutex guards the tap table and
 * the set of held modifiers, which the tap objects reach through their owner. If the keyboards
 * cannot be opened, no thread starts and create() returns null.
 */
#include "Platform/Events/EventTapsEvdev.h"

#include "Platform/Events/EvdevKeyboards.h"
#include "Platform/Events/KeyEvent.h"
#include "Platform/Events/KeyInjector.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Foundation/Log.h"

#include <optional>

namespace {

// The stored key code of an evdev modifier key (linux/input-event-codes.h), none for others.
std::optional<qint64> modifierOf(quint16 code)
{
    // Left and right keys stay apart: 56 gives leftOption and 100 gives rightOption. A code that
    // falls to the default counts as a typed key in handle().
    switch (code) {
    case 29:
        return VirtualKey::leftControl;
    case 97:
        return VirtualKey::rightControl;
    case 42:
        return VirtualKey::leftShift;
    case 54:
        return VirtualKey::rightShift;
    case 56:
        return VirtualKey::leftOption;
    case 100:
        return VirtualKey::rightOption;
    case 125:
        return VirtualKey::leftCommand;
    case 126:
        return VirtualKey::rightCommand;
    default:
        return std::nullopt;
    }
}

} // namespace

class EvdevEventTap final : public TableEventTap<EventTapsEvdev>
{
public:
    using TableEventTap::TableEventTap;
    bool isValid() const override { return true; }
    bool isEnabled() const override
    {
        std::lock_guard lock(m_owner.m_mutex);
        // A tap with a swallowed chord reports itself as off although its flag stays set, since
        // handle() passes it nothing. Clearing the chord brings the flag's value back.
        return m_entry->enabled && !m_entry->request.swallowed;
    }
    void setEnabled(bool enabled) override
    {
        std::lock_guard lock(m_owner.m_mutex);
        m_entry->enabled = enabled;
    }
    void setSwallowed(std::optional<KeyChord> chord) override
    {
        std::lock_guard lock(m_owner.m_mutex);
        m_entry->request.swallowed = chord;
    }
    void maskHeldModifier() override
    {
        // With a Ctrl typed meanwhile, no window takes the release for a lone Alt (which opens
        // menu bars); nothing is typed while a Ctrl is down already.
        {
            // The lock covers only the look at m_held and is released before any key is posted.
            std::lock_guard lock(m_owner.m_mutex);
            for (const auto& [code, key] : m_owner.m_held) {
                if (key == VirtualKey::leftControl || key == VirtualKey::rightControl)
                    return;
            }
        }
        if (m_owner.m_masker) {
            m_owner.m_masker->postKey(VirtualKey::leftControl, true);
            m_owner.m_masker->postKey(VirtualKey::leftControl, false);
        }
    }
};

EventTapsEvdev::EventTapsEvdev(std::unique_ptr<EvdevKeyboards> keyboards, KeyInjector* masker)
    : m_keyboards(std::move(keyboards))
    , m_masker(masker)
{
    QString error;
    if (!m_keyboards->open(error)) {
        // A non-empty refusal is what makes isAvailable() false, so each later create() returns
        // null.
        m_refusal = QStringLiteral("%1. Holding a shortcut needs the input group: sudo usermod -aG input $USER, "
                                   "then log in again")
                        .arg(error);
        mlog(QStringLiteral("shortcuts cannot be held: %1").arg(m_refusal));
        return;
    }
    m_thread = std::thread([this] { run(); });
}

EventTapsEvdev::~EventTapsEvdev()
{
    // The keyboards are closed before the join, because run() leaves its loop only when next()
    // returns an empty batch.
    m_keyboards->close();
    if (m_thread.joinable())
        m_thread.join();
}

std::unique_ptr<EventTap> EventTapsEvdev::create(const EventTapRequest& request, EventTapCallback callback)
{
    if (!isAvailable())
        return nullptr;
    std::lock_guard lock(m_mutex);
    return std::make_unique<EvdevEventTap>(*this, m_taps.add(request, std::move(callback)));
}

std::vector<EventTapInfo> EventTapsEvdev::ownTaps() const
{
    std::lock_guard lock(m_mutex);
    std::vector<EventTapInfo> infos;
    for (const auto& [id, tap] : m_taps.entries)
        infos.push_back({id, tap->request.swallowed ? 0 : keyEventsMask});
    return infos;
}

void EventTapsEvdev::run()
{
    for (std::vector<EvdevKey> keys = m_keyboards->next(); !keys.empty(); keys = m_keyboards->next()) {
        for (const EvdevKey& key : keys) {
            // A held key's repeats change nothing.
            if (key.value == 0 || key.value == 1)
                handle(key.code, key.value == 1);
        }
    }
}

void EventTapsEvdev::handle(quint16 code, bool down)
{
    std::optional<KeyEvent> event;
    // Callbacks are copied out under the lock and called after it, so a callback may change its
    // tap, which takes the same mutex.
    std::vector<EventTapCallback> callbacks;
    {
        std::lock_guard lock(m_mutex);
        const std::optional<qint64> modifier = modifierOf(code);
        if (modifier) {
            // m_held is updated before the flags are computed, so a press includes its own
            // modifier and a release does not. With both Alt keys down (56 and 100), releasing 56
            // still leaves the flags of 100.
            if (down)
                m_held[code] = *modifier;
            else
                m_held.erase(code);
        } else if (!down) {
            // The release of an ordinary key makes no event; its press has already reported that
            // something was typed.
            return;
        }
        quint64 flags = 0;
        for (const auto& [heldCode, heldKey] : m_held) {
            if (const auto key = KeyTable::modifierKey(heldKey))
                flags |= key->flag | key->deviceFlag;
        }
        // Without the layout the typed key's code is unknown; that a key was typed is what counts.
        event = modifier ? KeyEvent {KeyEventType::flagsChanged, *modifier, flags}
                         : KeyEvent {KeyEventType::keyTyped, 0, flags};
        for (const auto& [id, tap] : m_taps.entries) {
            if (tap->enabled && !tap->request.swallowed && (tap->request.eventMask & eventMaskBit(event->type)))
                callbacks.push_back(tap->callback);
        }
    }
    for (const EventTapCallback& callback : callbacks)
        callback(*event);
}
