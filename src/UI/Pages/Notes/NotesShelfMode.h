#pragma once

#include <QList>
#include <QString>

#include <optional>

// How the notes shelf shows on the desktop. NOTE: the strings are the mode's identity.
enum class NotesShelfMode { hidden, minimized, expanded };

namespace NotesShelfModes {

QList<NotesShelfMode> all();
QString toString(NotesShelfMode mode);
std::optional<NotesShelfMode> fromString(const QString& text);

// Hidden whenever the shelf is off the desktop, whatever the collapsed flag says.
NotesShelfMode current(bool visible, bool collapsed);

QString symbol(NotesShelfMode mode);
QString label(NotesShelfMode mode);
QString description(NotesShelfMode mode);
QString tooltip(NotesShelfMode mode);

} // namespace NotesShelfModes
