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

// What is known of the application that is to paste.
enum class PasteTarget {
    // A program that its desktop entry does not call a terminal emulator.
    application,
    // A terminal emulator, by its desktop entry or the role of its focused element (or, for
    // the X terminals that paste only the PRIMARY selection, by its window class).
    terminal,
    // Nothing tells what it is: no application is known to be in front, or one without a
    // desktop entry that shows nothing on the accessibility bus.
    unknown,
};

// The X terminals whose only paste key is Shift+Insert of the PRIMARY selection, by desktop-entry
// id or WM_CLASS (class or instance name; either may be empty): their desktop entries say they
// are terminals, not which key pastes.
bool pastesOnlyPrimary(const QString& desktopId, const QString& windowClass);

// The chord for a target. A target nothing is known of gets Shift+Insert with the text in both
// selections: toolkits' fields paste the clipboard with it, terminals the PRIMARY selection,
// and neither takes it as a key of its own (a terminal hands Ctrl+V to its shell as a byte).
PasteChord pasteChordFor(PasteTarget target, const QString& desktopId, const QString& windowClass);

// The chord pastes the PRIMARY selection (in some targets), so the text goes there too.
inline bool pastesPrimarySelection(PasteChord chord)
{
    return chord == PasteChord::shiftInsert;
}

// The chord as log lines write it: "Ctrl+V", "Ctrl+Shift+V", "Shift+Insert".
QString chordName(PasteChord chord);
