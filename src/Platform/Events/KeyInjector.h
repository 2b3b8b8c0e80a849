#pragma once

#include <QtGlobal>

// Synthesized keyboard input, in the stored form of keys (see KeyTable).
class KeyInjector
{
public:
    virtual ~KeyInjector() = default;

    virtual bool isAvailable() const = 0;
    // Presses or releases one key. False when the key has no keycode in the current keymap.
    virtual bool postKey(qint64 keyCode, bool down) = 0;
    // Types the key with exactly `flags` held: modifiers the user still holds are released
    // first and pressed again afterwards, so they don't merge with the chord.
    virtual bool postChord(qint64 keyCode, quint64 flags) = 0;
    // The generic modifier bits (stored form) of the modifier keys held right now that would
    // merge with an injected chord; 0 where the injector's keys carry modifiers of their own.
    virtual quint64 heldModifierFlags() = 0;
};
