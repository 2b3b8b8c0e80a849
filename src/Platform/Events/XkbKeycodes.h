#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

#include <xkbcommon/xkbcommon.h>

// Keycodes of a compositor's keymap, for the Wayland injectors that press keys by keycode.
namespace XkbKeycodes {

// wl_keyboard's key states, which the Wayland injectors send.
inline constexpr uint32_t keyReleased = 0;
inline constexpr uint32_t keyPressed = 1;
// Evdev codes are X keycodes less 8.
inline constexpr uint32_t evdevOffset = 8;

// The keycode whose first level gives `keysym` in the first layout; 0 when none does.
xkb_keycode_t forKeysym(xkb_keymap* keymap, xkb_keysym_t keysym);
// The keycodes of the left-side modifiers to hold for the stored-form `flags`, in pressing order.
std::vector<xkb_keycode_t> modifiers(xkb_keymap* keymap, quint64 flags);

} // namespace XkbKeycodes
