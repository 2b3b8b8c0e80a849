#pragma once

#include "Platform/Events/EventTaps.h"

#include <memory>

// Two backends as one (KDE Plasma where the user may read the keyboard devices): a tap that
// watches a modifier alone goes to `modifiers` (the devices, which see the true hold, where
// Plasma 6's portal tells of the key only at its release), every other tap to `chords` (the
// desktop portal, which takes its chord away from other windows). A tap whose request changes
// kind moves to the other backend. The taps' ids are told apart by their lowest bit.
class EventTapsSplit final : public EventTaps
{
public:
    EventTapsSplit(std::unique_ptr<EventTaps> modifiers, std::unique_ptr<EventTaps> chords);
    ~EventTapsSplit() override;

    bool isAvailable() const override;
    std::unique_ptr<EventTap> create(const EventTapRequest& request, EventTapCallback callback) override;
    std::vector<EventTapInfo> ownTaps() const override;
    bool isSecureInputEnabled() const override;

    // Whether a tap for `request` goes to the modifiers' backend.
    static bool isModifierWatch(const EventTapRequest& request);
    // The id under which a backend's tap is listed here.
    static quint64 splitId(quint64 backendId, bool onModifiers);

private:
    friend class SplitEventTap;
    EventTaps& backendFor(bool modifiers) const;

    const std::unique_ptr<EventTaps> m_modifiers;
    const std::unique_ptr<EventTaps> m_chords;
};
