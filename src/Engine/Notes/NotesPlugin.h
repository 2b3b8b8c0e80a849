#pragma once

#include "Engine/Notes/BubbleNoteLayout.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Optional features of the notes panel. NOTE: the strings are the stored form; the day plugin
// is stored as "goals".
enum class NotesPlugin { cards, kanban, day };

namespace NotesPlugins {

QList<NotesPlugin> all();
// The plugins this build offers.
QSet<NotesPlugin> available();
bool isAvailable(NotesPlugin plugin);

QString toString(NotesPlugin plugin);
std::optional<NotesPlugin> fromString(const QString& text);

// cards ↔ cards, kanban ↔ kanban; rows has no plugin and day no layout.
std::optional<BubbleNoteLayout> layoutOf(NotesPlugin plugin);
std::optional<NotesPlugin> pluginOf(BubbleNoteLayout layout);

} // namespace NotesPlugins

inline size_t qHash(NotesPlugin plugin, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(plugin), seed);
}
