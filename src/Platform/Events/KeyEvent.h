#pragma once

#include <QtGlobal>

#include <optional>

// Kinds of keyboard events a tap delivers, numbered like the stored form's event types so that
// event masks read the same (key-down 10, key-up 11, flags-changed 12).
enum class KeyEventType : quint32 {
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    // A key that is not a modifier went down. It is only watched: the key reaches its window as
    // well. Delivered only to taps that ask for it.
    keyTyped = 13,
    // The tap stopped receiving events (its grab was lost); it can be enabled again.
    tapDisabled = 0xFFFFFFFE,
};

// Bit of an event type in an event mask (1 << type).
constexpr quint64 eventMaskBit(KeyEventType type)
{
    return quint64(1) << static_cast<quint32>(type);
}

inline constexpr quint64 keyEventsMask = eventMaskBit(KeyEventType::keyDown) | eventMaskBit(KeyEventType::keyUp)
    | eventMaskBit(KeyEventType::flagsChanged);

// One keyboard event in the stored form: the virtual key code and the event flags (generic and
// side-specific modifier bits, see KeyTable).
struct KeyEvent
{
    KeyEventType type = KeyEventType::keyDown;
    qint64 keyCode = 0;
    quint64 flags = 0;
    // For flagsChanged: the modifier key selects other characters on the current layout (AltGr),
    // so keys pressed with it type text.
    bool levelShift = false;
    // When the event reached the tap (seconds of Clock uptime), where it is told by another
    // program and may come later than the key (the desktop portal); none where events come as
    // the keys move.
    std::optional<double> receivedAt;
};
