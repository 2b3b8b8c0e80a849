#pragma once

#include "Platform/Events/EventTapTable.h"
#include "Platform/Events/EventTaps.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

class EvdevKeyboards;
class KeyInjector;

// Keyboard taps that read the kernel's keyboard devices (GNOME on Wayland, where no client hears
// global keys): a modifier alone can be held to talk. Nothing is taken away from the focused
// window, so chords are not offered; the desktop's own shortcuts cover those. Callbacks run on
// the taps' own thread.
class EventTapsEvdev final : public EventTaps
{
public:
    // `masker`, when given, types the neutral key of maskHeldModifier(): a held modifier's release
    // reaches the focused window.
    EventTapsEvdev(std::unique_ptr<EvdevKeyboards> keyboards, KeyInjector* masker = nullptr);
    ~EventTapsEvdev() override;

    // The keyboards could be opened.
    bool isAvailable() const override { return m_refusal.isEmpty(); }
    std::unique_ptr<EventTap> create(const EventTapRequest& request, EventTapCallback callback) override;
    // Watching taps get every key event; a chord would not be swallowed, so it gets none.
    std::vector<EventTapInfo> ownTaps() const override;
    bool isSecureInputEnabled() const override { return false; }

    // Why the keyboards cannot be read and what to do, empty when they can.
    QString refusal() const { return m_refusal; }

private:
    friend class EvdevEventTap;
    friend class TableEventTap<EventTapsEvdev>;
    void run();
    void handle(quint16 code, bool down);

    std::unique_ptr<EvdevKeyboards> m_keyboards;
    KeyInjector* m_masker;
    QString m_refusal;
    mutable std::mutex m_mutex;
    EventTapTable m_taps;
    // Held modifier keys by evdev code.
    std::map<quint16, qint64> m_held;
    std::thread m_thread;
};
