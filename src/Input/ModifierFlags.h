#pragma once

#include "Platform/Events/KeyTable.h"

// Modifier bits of a stored shortcut and of the key events compared with it. NOTE: these are
// the persisted values of "modifierFlagsRaw"; the key table that translates X11 state to them
// is where they are defined.
namespace ModifierFlag {

inline constexpr quint64 shift = KeyTable::shiftFlag;
inline constexpr quint64 control = KeyTable::controlFlag;
inline constexpr quint64 option = KeyTable::optionFlag;
inline constexpr quint64 command = KeyTable::commandFlag;
inline constexpr quint64 function = KeyTable::functionFlag;

// The five bits a shortcut can require.
inline constexpr quint64 all = shift | control | option | command | function;

} // namespace ModifierFlag
