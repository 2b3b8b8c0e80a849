/*
 * Models each tap as a state record shared between a list kept here and the handle that create()
 * returns. Destroying the handle marks the record removed but leaves it in the list, so a test can
 * still inspect it. Events run the callbacks directly, inside the call that delivers them. Nothing
 * is locked, so all use has to stay on one thread.
 */
#pragma once

#include "Platform/Events/EventTaps.h"
#include "Platform/Events/KeyEvent.h"

#include <algorithm>
#include <memory>
#include <vector>

// Keyboard taps that deliver what the test hands them, on the test's thread, and remember what
// they were asked to do.
class FakeEventTaps final : public EventTaps
{
public:
    struct TapState
    {
        quint64 id = 0;
        EventTapRequest request;
        EventTapCallback callback;
        bool valid = true;
        bool enabled = true;
        bool removed = false;
        // Another client holds the swallowed chord: its grab was refused.
        bool chordTaken = false;
        // Counts setEnabled() calls with either value, including those on an invalid tap.
        int enableCalls = 0;
        int masks = 0;
    };

    bool isAvailable() const override { return available; }

    std::unique_ptr<EventTap> create(const EventTapRequest& request, EventTapCallback callback) override
    {
        // Refused attempts count too.
        ++createCalls;
        if (refuseCreation)
            return nullptr;
        auto state = std::make_shared<TapState>();
        state->id = m_nextId++;
        state->request = request;
        state->callback = std::move(callback);
        state->enabled = request.enabled;
        // Decided once, at creation: later changes to takenChords or to the swallowed chord leave
        // it as it is.
        state->chordTaken = request.swallowed
            && std::find(takenChords.begin(), takenChords.end(), *request.swallowed) != takenChords.end();
        m_taps.push_back(state);
        return std::make_unique<Tap>(state);
    }

    std::vector<EventTapInfo> ownTaps() const override
    {
        std::vector<EventTapInfo> infos;
        for (const auto& tap : m_taps) {
            // Disabled taps are still listed, and each shows listedEvents, not the mask it asked
            // for.
            if (!tap->removed && tap->valid)
                infos.push_back({tap->id, listedEvents});
        }
        return infos;
    }

    bool isSecureInputEnabled() const override
    {
        ++secureInputProbes;
        return secureInput;
    }

    // Hands the event to every live, enabled tap that asked for its type.
    void deliver(const KeyEvent& event)
    {
        // Iterates over a copy, because a callback may create a tap and so reallocate the list. A
        // tap created meanwhile misses this event; one removed meanwhile is skipped by the check
        // below.
        for (const auto& tap : std::vector(m_taps)) {
            if (tap->removed || !tap->valid)
                continue;
            // tapDisabled ignores both the mask and the enabled flag, since loseGrabs() has
            // already disabled the taps that need to hear it. Otherwise a tap that asked only for
            // keyDown gets no keyUp.
            if (event.type == KeyEventType::tapDisabled
                || (tap->enabled && (tap->request.eventMask & eventMaskBit(event.type))))
                tap->callback(event);
        }
    }
    void flags(qint64 keyCode, quint64 flags, bool levelShift = false)
    {
        deliver({KeyEventType::flagsChanged, keyCode, flags, levelShift});
    }
    void typed(qint64 keyCode, quint64 flags) { deliver({KeyEventType::keyTyped, keyCode, flags}); }
    void down(qint64 keyCode, quint64 flags) { deliver({KeyEventType::keyDown, keyCode, flags}); }
    void up(qint64 keyCode, quint64 flags) { deliver({KeyEventType::keyUp, keyCode, flags}); }

    // The grab was lost: the taps stop receiving until enabled again.
    void loseGrabs()
    {
        // Disabling comes before the event, so a callback that enables its tap again is not
        // overruled. Taps without a swallowed chord stay enabled but hear the event too.
        for (const auto& tap : m_taps) {
            if (!tap->removed && tap->request.swallowed)
                tap->enabled = false;
        }
        deliver({KeyEventType::tapDisabled, 0, 0});
    }
    // The connection to the display server is gone: every tap is invalid.
    void loseConnection()
    {
        // No event is sent; an owner finds out through isValid().
        for (const auto& tap : m_taps)
            tap->valid = false;
    }

    const std::vector<std::shared_ptr<TapState>>& taps() const { return m_taps; }
    std::shared_ptr<TapState> liveTap() const
    {
        // Searches from the end, so the newest tap that still has its handle wins, even an invalid
        // one.
        for (auto it = m_taps.rbegin(); it != m_taps.rend(); ++it) {
            if (!(*it)->removed)
                return *it;
        }
        return nullptr;
    }
    int liveCount() const
    {
        int count = 0;
        // Invalid taps count here, unlike in ownTaps().
        for (const auto& tap : m_taps)
            count += tap->removed ? 0 : 1;
        return count;
    }

    bool available = true;
    bool refuseCreation = false;
    bool secureInput = false;
    mutable int secureInputProbes = 0;
    // Chords another client holds: taps that swallow them get no grab.
    std::vector<KeyChord> takenChords;
    quint64 listedEvents = keyEventsMask;
    int createCalls = 0;

private:
    class Tap final : public EventTap
    {
    public:
        explicit Tap(std::shared_ptr<TapState> state)
            : m_state(std::move(state))
        {
        }
        ~Tap() override { m_state->removed = true; }
        quint64 id() const override { return m_state->id; }
        bool isValid() const override { return m_state->valid; }
        // A taken chord makes the tap report itself disabled while its enabled flag stays set.
        bool isEnabled() const override { return m_state->valid && m_state->enabled && !m_state->chordTaken; }
        bool isChordTaken() const override { return m_state->valid && m_state->chordTaken; }
        void setEnabled(bool enabled) override
        {
            ++m_state->enableCalls;
            // Once invalid, a tap keeps its last enabled flag.
            if (m_state->valid)
                m_state->enabled = enabled;
        }
        void setSwallowed(std::optional<KeyChord> chord) override { m_state->request.swallowed = chord; }
        void setWatched(std::optional<KeyChord> chord) override { m_state->request.watched = chord; }
        void maskHeldModifier() override { ++m_state->masks; }

    private:
        std::shared_ptr<TapState> m_state;
    };

    std::vector<std::shared_ptr<TapState>> m_taps;
    quint64 m_nextId = 1;
};
