#pragma once

#include "Platform/Events/KeyInjector.h"
#include "Platform/Events/XTestDisplay.h"

#include <mutex>

// Key injection with XTest on a connection of its own.
class KeyInjectorX11 final : public KeyInjector
{
public:
    bool isAvailable() const override;
    bool postKey(qint64 keyCode, bool down) override;
    bool postChord(qint64 keyCode, quint64 flags) override;
    quint64 heldModifierFlags() override;
    // Presses or releases the key that produces `keysym` (for keys without a stored code).
    bool postKeysym(quint32 keysym, bool down);

private:
    bool send(unsigned keycode, bool down);

    mutable std::mutex m_mutex;
    XTestDisplay m_display;
};
