#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// The one translation between the stored form of a shortcut (virtual key codes and modifier
// flag bits, kept as they are so that stored values and defaults carry over) and X11 keysyms.
// Keysyms are plain numbers here so that no X11 header leaks out; X11 keycodes and modifier
// masks depend on the server's keymap and are resolved at run time by the X11 code.
namespace KeyTable {

// Modifier bits of the stored form (event flags).
inline constexpr quint64 capsLockFlag = 0x10000;
inline constexpr quint64 shiftFlag = 0x20000;
inline constexpr quint64 controlFlag = 0x40000;
inline constexpr quint64 optionFlag = 0x80000;
inline constexpr quint64 commandFlag = 0x100000;
inline constexpr quint64 functionFlag = 0x800000;
// Every side-specific (device-dependent) modifier bit together.
inline constexpr quint64 deviceFlagsMask = 0x207F;

// A side-specific modifier key: Option is Alt, Command is Super, Control is Ctrl.
struct ModifierKey
{
    qint64 keyCode;
    quint32 keysym;
    // Generic bit of the modifier (option for both Alt keys).
    quint64 flag;
    // Side-specific bit; 0 for caps lock.
    quint64 deviceFlag;
};

// Keysym of a stored key code; none for keys X11 has no keysym for (Fn) and unknown codes.
// Letters give their lower-case keysym.
std::optional<quint32> keysym(qint64 keyCode);

// Stored key code of a keysym (letters in either case); none when the key has no stored code.
std::optional<qint64> keyCode(quint32 keysym);

// The modifier key with this stored key code (54–62), none for every other code.
std::optional<ModifierKey> modifierKey(qint64 keyCode);

// The modifier key that produces this keysym (AltGr counts as Right Alt), none otherwise.
std::optional<ModifierKey> modifierKeyForKeysym(quint32 keysym);

// The keysym's name as XKB spells it in configurations ("Alt_R", "v"); empty when it has none.
QString keysymName(quint32 keysym);

// Left-side modifier keysyms to hold for the shift, control, option and command bits of
// `flags`, in the order control, option, shift, command. Fn has no key to hold on X11.
std::vector<quint32> modifierKeysyms(quint64 flags);

} // namespace KeyTable

// The virtual key codes of the stored form that the subsystems name.
namespace VirtualKey {

inline constexpr qint64 s = 1;
inline constexpr qint64 v = 9;
inline constexpr qint64 carriageReturn = 36;
inline constexpr qint64 tab = 48;
inline constexpr qint64 space = 49;
inline constexpr qint64 backspace = 51;
inline constexpr qint64 escape = 53;
inline constexpr qint64 rightCommand = 54;
inline constexpr qint64 leftCommand = 55;
inline constexpr qint64 leftShift = 56;
inline constexpr qint64 leftOption = 58;
inline constexpr qint64 leftControl = 59;
inline constexpr qint64 rightShift = 60;
inline constexpr qint64 rightOption = 61;
inline constexpr qint64 rightControl = 62;
inline constexpr qint64 function = 63;
inline constexpr qint64 enter = 76;
// Help on the stored form's keyboard, Insert on PC keyboards.
inline constexpr qint64 insert = 114;
inline constexpr qint64 leftArrow = 123;
inline constexpr qint64 rightArrow = 124;
inline constexpr qint64 downArrow = 125;
inline constexpr qint64 upArrow = 126;

} // namespace VirtualKey
