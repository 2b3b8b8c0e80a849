#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

struct KeyEvent;

// A key with the exact modifiers (stored key code and flag bits) that a tap takes away from
// every other application.
struct KeyChord
{
    qint64 keyCode = 0;
    quint64 flags = 0;
    // The key is also taken while these modifiers are held on top of `flags`, ahead of any
    // binding the window manager has on that chord (Alt+Esc while Alt is a held shortcut).
    quint64 alsoWithFlags = 0;

    bool operator==(const KeyChord&) const = default;
};

// What a tap is asked for.
struct EventTapRequest
{
    // Event types it wants (eventMaskBit of KeyEventType).
    quint64 eventMask = 0;
    // The chord it swallows. Without one the tap only watches: X11 can take away only keys that
    // were grabbed beforehand, so everything else reaches the focused window as well.
    std::optional<KeyChord> swallowed;
    // A tap created disabled is installed but receives nothing (and grabs nothing) until enabled.
    bool enabled = true;
    // For a tap that only watches: the modifier alone it is for. Backends that hear only the
    // shortcuts they register (the desktop portal) register it; X11 watches every key.
    std::optional<KeyChord> watched;
};

// Called on the event-tap thread for each event, with no lock of the tap held.
// NOTE: a call already under way may still finish after its tap was destroyed, so the callback
// must own (share) whatever it touches.
using EventTapCallback = std::function<void(const KeyEvent&)>;

// One installed keyboard tap. Destroying it removes it.
class EventTap
{
public:
    virtual ~EventTap() = default;

    // Identifier under which the tap is listed by EventTaps::ownTaps().
    virtual quint64 id() const = 0;
    // The tap still exists: its connection to the display server is alive.
    virtual bool isValid() const = 0;
    // The tap receives events (for a swallowing tap: its grab is held).
    virtual bool isEnabled() const = 0;
    // Another client holds the swallowed chord: the display server refused this tap's grab.
    virtual bool isChordTaken() const = 0;
    // Enables or disables delivery; a swallowing tap grabs or releases its chord.
    virtual void setEnabled(bool enabled) = 0;
    // Replaces the swallowed chord (re-grabbed at once when the tap is enabled).
    virtual void setSwallowed(std::optional<KeyChord> chord) = 0;
    // Replaces the watched modifier; only backends that register their shortcuts act on it.
    virtual void setWatched(std::optional<KeyChord>) { }
    // While a modifier is held alone: sends a neutral key press and release (Ctrl), so that no
    // application takes the modifier's release for a lone tap (a lone Alt opens menu bars).
    // Nothing is sent while a Ctrl key is already down.
    virtual void maskHeldModifier() = 0;
};
