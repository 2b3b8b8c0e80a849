#pragma once

#include <QtGlobal>

// Modifier bits of a stored shortcut and of the key events compared with it. NOTE: these are
// the persisted values of "modifierFlagsRaw"; the event layer translates X11 state to them.
namespace ModifierFlag {

inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
inline constexpr quint64 function = 0x800000;

// The five bits a shortcut can require.
inline constexpr quint64 all = shift | control | option | command | function;

} // namespace ModifierFlag
