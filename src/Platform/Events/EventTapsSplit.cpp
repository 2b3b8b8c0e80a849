/*
 * Routes each tap to one of two backends by what its request asks for, and wraps the backend's tap
 * so that it can change sides later. create() picks the backend and hands its tap to a
 * SplitEventTap, which keeps its own request and callback so that a setter can build the tap again
 * on the other side. Ids go through splitId() both in the wrapper and in ownTaps(), so the two
 * agree. A wrapper refers to the split that made it, which therefore has to outlive it.
 */
#include "Platform/Events/EventTapsSplit.h"

// One tap of the split: its backend's tap, made again on the other backend when the request
// changes kind.
class SplitEventTap final : public EventTap
{
public:
    SplitEventTap(const EventTapsSplit& owner, EventTapRequest request, EventTapCallback callback,
        std::unique_ptr<EventTap> inner)
        : m_owner(owner)
        , m_request(std::move(request))
        , m_callback(std::move(callback))
        , m_onModifiers(EventTapsSplit::isModifierWatch(m_request))
        , m_inner(std::move(inner))
    {
    }

    quint64 id() const override { return m_inner ? EventTapsSplit::splitId(m_inner->id(), m_onModifiers) : 0; }
    bool isValid() const override { return m_inner && m_inner->isValid(); }
    bool isEnabled() const override { return m_inner && m_inner->isEnabled(); }
    bool isChordTaken() const override { return m_inner && m_inner->isChordTaken(); }
    void setEnabled(bool enabled) override
    {
        // Kept even when there is no inner tap, so that a later move() makes the new one with the
        // current state.
        m_request.enabled = enabled;
        if (m_inner)
            m_inner->setEnabled(enabled);
    }
    void setSwallowed(std::optional<KeyChord> chord) override
    {
        m_request.swallowed = chord;
        // A move has already made the tap with the new chord, so the inner tap is told only when
        // it stayed where it was.
        if (!move() && m_inner)
            m_inner->setSwallowed(chord);
    }
    void setWatched(std::optional<KeyChord> chord) override
    {
        m_request.watched = chord;
        if (!move() && m_inner)
            m_inner->setWatched(chord);
    }
    void maskHeldModifier() override
    {
        if (m_inner)
            m_inner->maskHeldModifier();
    }

private:
    // Makes the tap anew on the other backend when the request now belongs there.
    bool move()
    {
        const bool modifiers = EventTapsSplit::isModifierWatch(m_request);
        if (modifiers == m_onModifiers)
            return false;
        // The old tap goes before the new one is made, so the callback is never served by both. If
        // the backend then gives none, id() is 0 and isValid() is false.
        m_inner.reset();
        m_onModifiers = modifiers;
        m_inner = m_owner.backendFor(modifiers).create(m_request, m_callback);
        return true;
    }

    const EventTapsSplit& m_owner;
    EventTapRequest m_request;
    const EventTapCallback m_callback;
    // Computed from m_request in the constructor, so it has to stay declared after it.
    bool m_onModifiers;
    std::unique_ptr<EventTap> m_inner;
};

EventTapsSplit::EventTapsSplit(std::unique_ptr<EventTaps> modifiers, std::unique_ptr<EventTaps> chords)
    : m_modifiers(std::move(modifiers))
    , m_chords(std::move(chords))
{
}

EventTapsSplit::~EventTapsSplit() = default;

bool EventTapsSplit::isModifierWatch(const EventTapRequest& request)
{
    // With both chords set, or neither, the request goes to the chords' backend.
    return request.watched && !request.swallowed;
}

quint64 EventTapsSplit::splitId(quint64 backendId, bool onModifiers)
{
    // Backend id 5 becomes 10 for the modifiers and 11 for the chords, so equal ids of the two
    // backends stay apart.
    return backendId * 2 + (onModifiers ? 0 : 1);
}

EventTaps& EventTapsSplit::backendFor(bool modifiers) const
{
    return modifiers ? *m_modifiers : *m_chords;
}

bool EventTapsSplit::isAvailable() const
{
    return m_modifiers->isAvailable() && m_chords->isAvailable();
}

std::unique_ptr<EventTap> EventTapsSplit::create(const EventTapRequest& request, EventTapCallback callback)
{
    std::unique_ptr<EventTap> inner = backendFor(isModifierWatch(request)).create(request, callback);
    if (!inner)
        return nullptr;
    return std::make_unique<SplitEventTap>(*this, request, std::move(callback), std::move(inner));
}

std::vector<EventTapInfo> EventTapsSplit::ownTaps() const
{
    std::vector<EventTapInfo> infos;
    for (const bool modifiers : {true, false}) {
        for (const EventTapInfo& info : backendFor(modifiers).ownTaps())
            infos.push_back({splitId(info.id, modifiers), info.eventsOfInterest});
    }
    return infos;
}

bool EventTapsSplit::isSecureInputEnabled() const
{
    return m_modifiers->isSecureInputEnabled() || m_chords->isSecureInputEnabled();
}
