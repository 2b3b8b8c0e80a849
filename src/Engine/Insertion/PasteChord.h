#pragma once

#include <QString>

// The key chord that pastes in the target application. Terminal emulators keep Ctrl+V for
// the program running inside them and paste the clipboard with Ctrl+Shift+V; the X terminals
// that have no clipboard chord (xterm, urxvt) paste the PRIMARY selection with Shift+Insert.
enum class PasteChord {
    ctrlV,
    ctrlShiftV,
    shiftInsert,
};

// The chord for the application with this desktop-entry id and WM_CLASS (class or instance
// name; either may be empty).
PasteChord pasteChordFor(const QString& desktopId, const QString& windowClass);

// The target is a terminal emulator: a read of the clipboard is its paste, whatever the
// screen shows afterwards.
inline bool isTerminalChord(PasteChord chord)
{
    return chord != PasteChord::ctrlV;
}

// The chord pastes the PRIMARY selection rather than the clipboard.
inline bool pastesPrimarySelection(PasteChord chord)
{
    return chord == PasteChord::shiftInsert;
}

// The chord as log lines write it: "Ctrl+V", "Ctrl+Shift+V", "Shift+Insert".
QString chordName(PasteChord chord);
