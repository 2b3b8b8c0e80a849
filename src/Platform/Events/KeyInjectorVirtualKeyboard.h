#pragma once

#include "Platform/Events/KeyInjector.h"

#include <QString>

#include <memory>
#include <mutex>

// Key injection on wlroots compositors (sway) through one zwp_virtual_keyboard_v1, made once on
// a Wayland connection of its own and kept for the whole run: each new virtual keyboard uploads
// a keymap again, and on a seat without a real keyboard the first keys after its creation are
// lost. Its keys carry the modifiers of its own state, so the user's held keys never merge with
// a chord. Any thread may post; calls are serialized.
class KeyInjectorVirtualKeyboard final : public KeyInjector
{
public:
    // Connects to `displayName` (empty: $WAYLAND_DISPLAY).
    explicit KeyInjectorVirtualKeyboard(const QString& displayName = QString());
    ~KeyInjectorVirtualKeyboard() override;
    KeyInjectorVirtualKeyboard(const KeyInjectorVirtualKeyboard&) = delete;
    KeyInjectorVirtualKeyboard& operator=(const KeyInjectorVirtualKeyboard&) = delete;

    // The compositor gave a seat and a virtual keyboard, and the connection is alive.
    bool isAvailable() const override;
    bool postKey(qint64 keyCode, bool down) override;
    bool postChord(qint64 keyCode, quint64 flags) override;
    quint64 heldModifierFlags() override { return 0; }

    // Why it is unavailable, for the log; empty when it works.
    QString failure() const;

private:
    struct Connection;

    mutable std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
};
