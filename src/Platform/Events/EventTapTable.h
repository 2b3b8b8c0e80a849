#pragma once

#include "Platform/Events/EventTap.h"

#include <map>
#include <memory>
#include <mutex>

// One tap as a backend that delivers events itself keeps it.
struct EventTapEntry
{
    quint64 id = 0;
    EventTapRequest request;
    EventTapCallback callback;
    bool enabled = true;
};

// A backend's taps by id, and the id of the next one.
struct EventTapTable
{
    std::map<quint64, std::shared_ptr<EventTapEntry>> entries;
    quint64 nextId = 1;

    // Adds a tap for `request` under a new id.
    std::shared_ptr<EventTapEntry> add(const EventTapRequest& request, EventTapCallback callback)
    {
        auto entry = std::make_shared<EventTapEntry>();
        entry->id = nextId++;
        entry->request = request;
        entry->callback = std::move(callback);
        entry->enabled = request.enabled;
        entries[entry->id] = entry;
        return entry;
    }
};

// The handle of a tap in its owner's table, which it leaves when it is destroyed. `Owner` keeps
// the table in `m_taps` under `m_mutex`, and may have a scheduleUpdate() to hear of the change.
template <typename Owner> class TableEventTap : public EventTap
{
public:
    TableEventTap(Owner& owner, std::shared_ptr<EventTapEntry> entry)
        : m_owner(owner)
        , m_entry(std::move(entry))
    {
    }
    ~TableEventTap() override
    {
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_taps.entries.erase(m_entry->id);
        }
        // An owner that registers its taps elsewhere (the portal) registers the rest anew.
        if constexpr (requires(Owner & owner) { owner.scheduleUpdate(); })
            m_owner.scheduleUpdate();
    }
    quint64 id() const override { return m_entry->id; }
    bool isChordTaken() const override { return false; }

protected:
    Owner& m_owner;
    const std::shared_ptr<EventTapEntry> m_entry;
};
