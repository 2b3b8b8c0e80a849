/*
 * Maps a shelf mode to its string form, symbol name and display texts, and gets a mode back from a
 * string or from two flags. In each mapping switch, expanded breaks out to the return below it, so
 * a value outside the enum would read as expanded too. fromString keeps no table of its own: it
 * walks all() and compares with toString, so the two directions stay in step.
 */
#include "UI/Pages/Notes/NotesShelfMode.h"

namespace NotesShelfModes {

QList<NotesShelfMode> all()
{
    // A mode left out of this list would still have a string, but fromString would answer nullopt
    // for it.
    return {NotesShelfMode::hidden, NotesShelfMode::minimized, NotesShelfMode::expanded};
}

QString toString(NotesShelfMode mode)
{
    switch (mode) {
    case NotesShelfMode::hidden:
        return QStringLiteral("hidden");
    case NotesShelfMode::minimized:
        return QStringLiteral("minimized");
    case NotesShelfMode::expanded:
        break;
    }
    return QStringLiteral("expanded");
}

std::optional<NotesShelfMode> fromString(const QString& text)
{
    for (NotesShelfMode mode : all()) {
        // The match is exact, letter case included: "hidden" gives a mode, while "Hidden" or an
        // empty text ends in nullopt.
        if (toString(mode) == text)
            return mode;
    }
    return std::nullopt;
}

NotesShelfMode current(bool visible, bool collapsed)
{
    if (!visible)
        return NotesShelfMode::hidden;
    // Reached only when visible: current(true, true) is minimized, current(true, false) expanded.
    return collapsed ? NotesShelfMode::minimized : NotesShelfMode::expanded;
}

QString symbol(NotesShelfMode mode)
{
    switch (mode) {
    case NotesShelfMode::hidden:
        return QStringLiteral("eye.slash");
    case NotesShelfMode::minimized:
        return QStringLiteral("rectangle.compress.vertical");
    case NotesShelfMode::expanded:
        break;
    }
    return QStringLiteral("rectangle.expand.vertical");
}

QString label(NotesShelfMode mode)
{
    switch (mode) {
    case NotesShelfMode::hidden:
        return QStringLiteral("Hidden");
    case NotesShelfMode::minimized:
        return QStringLiteral("Button only");
    case NotesShelfMode::expanded:
        break;
    }
    return QStringLiteral("Expanded");
}

QString description(NotesShelfMode mode)
{
    switch (mode) {
    case NotesShelfMode::hidden:
        return QStringLiteral("Off the desktop · notes remain saved on this computer");
    case NotesShelfMode::minimized:
        return QStringLiteral("Just the round button · click it to open the notes window");
    case NotesShelfMode::expanded:
        break;
    }
    return QStringLiteral("Button + notes window · drag a note into any text field");
}

QString tooltip(NotesShelfMode mode)
{
    switch (mode) {
    case NotesShelfMode::hidden:
        return QStringLiteral("Hide the floating shelf. Notes stay saved.");
    case NotesShelfMode::minimized:
        return QStringLiteral("Keep just the floating button. Click it to open the notes.");
    case NotesShelfMode::expanded:
        break;
    }
    return QStringLiteral("Show the full floating shelf so you can drag notes into any field.");
}

} // namespace NotesShelfModes
