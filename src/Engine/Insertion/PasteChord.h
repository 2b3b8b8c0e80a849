#pragma once

#include <QString>

// The key chord that pastes in the target application: terminal emulators keep Ctrl+V for
// the program running inside them and paste with Ctrl+Shift+V.
enum class PasteChord {
    ctrlV,
    ctrlShiftV,
};

// The chord for the application with this desktop-entry id.
PasteChord pasteChordFor(const QString& desktopId);
