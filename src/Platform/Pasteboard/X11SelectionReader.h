#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

// Reads the text of an X11 selection on a connection of its own, where Qt's clipboard would
// wait five seconds for each request to a frozen owner and keep whatever it was sent. Handles
// the incremental transfer of large selections; gives up at the deadline or the size limit and
// keeps nothing it read then. Any thread may call it; it must not be used for a selection this
// process owns, which only its own event loop can answer.
namespace X11SelectionReader {

// `selection` is the atom's name ("CLIPBOARD", "PRIMARY"). Absent when there is no X display.
std::optional<PasteboardTextRead> readText(const char* selection, qsizetype maxBytes, int milliseconds);

} // namespace X11SelectionReader
